// The time-of-day clock: its arithmetic from given monotonic readings, and
// the real clock against the system's local time.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/linux/system/system_clock.h"
#include "platform/linux/system/time_of_day.h"

namespace lpt {
namespace {

constexpr std::int64_t kSecond = kNanosecondsPerSecond;
constexpr std::int64_t kMillisecond = kSecond / 1000;

std::int64_t at(int hour, int minute, int second, std::int64_t nanoseconds = 0) {
  std::tm local{};
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return day_nanoseconds(local, nanoseconds);
}

TEST(TimeOfDay, DayNanosecondsFromLocalTime) {
  EXPECT_EQ(at(0, 0, 0), 0);
  EXPECT_EQ(at(13, 5, 7, 250 * kMillisecond),
            (13 * 3600 + 5 * 60 + 7) * kSecond + 250 * kMillisecond);
  EXPECT_EQ(at(23, 59, 59, kSecond - 1), kNanosecondsPerDay - 1);
  EXPECT_EQ(at(23, 59, 60, 5), 5);  // a leap second is the next day's start
  EXPECT_EQ(to_nanoseconds(std::timespec{3, 7}), 3 * kSecond + 7);
}

TEST(TimeOfDay, ReadingsAreFlooredHundredthsAdvancedByTheMonotonicClock) {
  // The anchor: 12:00:00.000 local time when the monotonic clock read 5 s.
  const ClockAnchor noon{at(12, 0, 0), 5 * kSecond};
  const struct {
    ClockAnchor anchor;
    std::int64_t monotonic;
    std::int64_t hundredths;  // expected reading × 100
  } cases[] = {
      {noon, 5 * kSecond, 4'320'000},
      {noon, 5 * kSecond + 9'999'999, 4'320'000},  // just short of a hundredth: floor
      {noon, 5 * kSecond + 10'000'000, 4'320'001},
      {noon, 5 * kSecond + 1'234'567'890, 4'320'123},
      {noon, 5 * kSecond + 3 * 86'400 * kSecond + kSecond, 4'320'100},  // days later
      {noon, 5 * kSecond - kSecond, 4'319'900},                         // before the anchor
      // Midnight: 23:59:59.995 plus 10 ms is 00:00:00.005, plus 30 ms 0.025.
      {{at(23, 59, 59, 995 * kMillisecond), 0}, 0, 8'639'999},
      {{at(23, 59, 59, 995 * kMillisecond), 0}, 5 * kMillisecond, 0},
      {{at(23, 59, 59, 995 * kMillisecond), 0}, 10 * kMillisecond, 0},
      {{at(23, 59, 59, 995 * kMillisecond), 0}, 30 * kMillisecond, 2},
      {{0, 0}, -kMillisecond, 8'639'999},  // before the anchor, across midnight
      // A monotonic clock far from zero does not overflow the sum.
      {{at(23, 0, 0), INT64_MAX - kSecond}, INT64_MAX, 8'280'100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hundredths);
    const float expected = static_cast<float>(static_cast<double>(c.hundredths) / 100.0);
    EXPECT_EQ(clock_seconds_at(c.anchor, c.monotonic), expected);
  }
}

TEST(TimeOfDay, SinglePrecisionRoundsOnce) {
  // 86399.99 is not a float: the nearest one, from the double quotient.
  EXPECT_EQ(clock_seconds_at({0, 0}, 86'399'990 * 1'000'000LL), 86399.99f);
  EXPECT_EQ(clock_seconds_at({0, 0}, 12'340 * kMillisecond), 12.34f);
}

TEST(SystemClock, MonotonicNanosecondsAreTheMonotonicClocksReading) {
  std::timespec before{}, after{};
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &before), 0);
  const std::int64_t reading = monotonic_nanoseconds();
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &after), 0);
  EXPECT_GE(reading, to_nanoseconds(before));
  EXPECT_LE(reading, to_nanoseconds(after));
}

TEST(SystemClock, FollowsTheLocalTimeOfDayAndNeverGoesBack) {
  std::unique_ptr<Clock> clock = make_system_clock();
  const float first = clock->clock_seconds();
  std::timespec wall{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &wall), 0);
  std::tm local{};
  ASSERT_NE(localtime_r(&wall.tv_sec, &local), nullptr);
  const double expected = static_cast<double>(day_nanoseconds(local, wall.tv_nsec)) / kSecond;
  if (expected < 2.0 || expected > 86'398.0) GTEST_SKIP() << "too close to midnight";
  EXPECT_NEAR(first, expected, 1.0);

  float previous = first;
  for (int i = 0; i < 100'000; ++i) {
    const float reading = clock->clock_seconds();
    ASSERT_GE(reading, previous);
    ASSERT_LT(reading, 86'400.0f);
    previous = reading;
  }
}

}  // namespace
}  // namespace lpt

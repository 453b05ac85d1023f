#include "platform/linux/system/time_of_day.h"

namespace lpt {

namespace {
constexpr std::int64_t kNanosecondsPerHundredth = kNanosecondsPerSecond / 100;

std::int64_t floor_mod(std::int64_t value, std::int64_t modulus) {
  const std::int64_t rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}
}  // namespace

std::int64_t day_nanoseconds(const std::tm& local, std::int64_t nanoseconds) {
  const std::int64_t seconds = static_cast<std::int64_t>(local.tm_hour) * 3600 +
                               std::int64_t{local.tm_min} * 60 + local.tm_sec;
  return floor_mod(seconds * kNanosecondsPerSecond + nanoseconds, kNanosecondsPerDay);
}

std::int64_t to_nanoseconds(const std::timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

float clock_seconds_at(const ClockAnchor& anchor, std::int64_t monotonic_nanoseconds) {
  const std::int64_t elapsed = monotonic_nanoseconds - anchor.monotonic_nanoseconds;
  // Each term below one day first, so the sum cannot overflow.
  const std::int64_t of_day = floor_mod(
      anchor.day_nanoseconds + floor_mod(elapsed, kNanosecondsPerDay), kNanosecondsPerDay);
  const std::int64_t hundredths = of_day / kNanosecondsPerHundredth;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace lpt

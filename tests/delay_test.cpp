#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "fakes/fake_clock.h"
#include "link/delay.h"

namespace lpt {
namespace {

TEST(DelayUnit, EachUnitRunsTheStepsOfTheSinglePrecisionLimit) {
  struct Case {
    std::int32_t ips_count;
    std::int64_t steps;
  } cases[] = {
      {0, 1},
      {1499, 1},
      {1500, 2},
      {2999, 2},
      {3000, 3},
      {100000, 67},
      // The quotient rounds up to the next whole number in single precision.
      {24577499, 16386},
      {24577498, 16385},
      // The largest count: 1431655.76 is stored as 1431655.75.
      {2147483647, 1431656},
      // Only a wrapped count can be negative: the loop does not run.
      {-1500, 0},
  };
  for (const Case& c : cases) {
    DelayUnit delay;
    delay.set_ips_count(c.ips_count);
    delay.delay_unit();
    delay.delay_unit();
    EXPECT_EQ(delay.steps_spent(), 2 * static_cast<std::uint64_t>(c.steps)) << c.ips_count;
  }
}

TEST(DelayUnit, CountLineShowsSevenTimesTheCountWrapping) {
  struct Case {
    std::int32_t ips_count;
    std::int32_t shown;
    bool wraps;
  } cases[] = {
      {0, 0, false},
      {2000, 14000, false},
      {306783378, 2147483646, false},
      {306783379, -2147483643, true},  // the product wraps and turns negative
      {613566757, 3, true},            // wrapped all the way round: small, positive, wrong
      {-1, -7, false},
      {-306783379, 2147483643, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelayUnit::displayed_count(c.ips_count), c.shown) << c.ips_count;
    EXPECT_EQ(DelayUnit::count_wraps(c.ips_count), c.wraps) << c.ips_count;
  }
}

TEST(Calibration, CountsPollsBelowTheEndTime) {
  // Start 100.0; end = 100.0 + 0.2f stored to float. Readings below it count.
  testing::ListClock clock({100.0f, 100.05f, 100.1f, 100.15f, 100.19f, 100.2f, 100.3f});
  DelayUnit delay;
  EXPECT_EQ(delay.calibrate_delay(clock), 4);
  EXPECT_EQ(delay.ips_count(), 4);
  EXPECT_EQ(clock.readings_taken(), 6u);  // the poll that finds the end adds nothing
}

TEST(Calibration, NoPollCountedLeavesZero) {
  testing::FakeClock clock(1000.0, 1.0);
  DelayUnit delay;
  EXPECT_EQ(delay.calibrate_delay(clock), 0);
}

TEST(Calibration, WindowSpanningMidnightEnds) {
  // 86399.9 + 0.2 lies above every reading before the clock restarts at 0.
  testing::ListClock clock({86399.9f, 86399.95f, 86399.99f, 0.0f, 0.05f, 0.09f, 0.11f, 0.2f});
  DelayUnit delay;
  delay.calibrate_delay(clock);
  EXPECT_EQ(delay.ips_count(), 5);
  EXPECT_EQ(clock.readings_taken(), 7u);
}

TEST(Calibration, WindowEndsOnTheSinglePrecisionSum) {
  // 1000.0f + 0.2f rounds to 1000.2000122; a reading of 1000.2f is not below it.
  const float end = static_cast<float>(1000.0 + static_cast<double>(0.2f));
  testing::ListClock clock({1000.0f, std::nextafter(end, 0.0f), end});
  DelayUnit delay;
  delay.calibrate_delay(clock);
  EXPECT_EQ(delay.ips_count(), 1);
}

}  // namespace
}  // namespace lpt

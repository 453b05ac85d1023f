// The delay unit's length: a calibration that notices it did not have the
// processor to itself, a slow clock told on the screen, and a unit of a
// length the user sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_port.h"
#include "fakes/fake_signal_checks.h"
#include "fakes/rig.h"
#include "link/delay.h"
#include "program/unit_setting.h"
#include "upload/bring_up_screen.h"

namespace lpt {
namespace {

/// Two readings a test chose: the first at the window's start, the second
/// (and any later) at its end.
class ScriptedRunningTime final : public RunningTime {
 public:
  ScriptedRunningTime(Reading start, Reading end) : start_(start), end_(end) {}
  Reading now() override { return readings_++ == 0 ? start_ : end_; }

 private:
  Reading start_, end_;
  int readings_ = 0;
};

/// A clock whose calibration window counts exactly `polls` polls.
testing::ListClock polls_counted(int polls) {
  std::vector<float> readings(static_cast<std::size_t>(polls) + 1, 100.0f);
  readings.push_back(101.0f);
  return testing::ListClock(readings);
}

TEST(Calibration, AWindowTheProgramRanTooLittleOfCountsWhatItWouldHaveAlone) {
  // 100000 polls in 10 ms: 100 ns a poll, as a vDSO clock reads.
  constexpr std::int64_t kWindow = 10'000'000;
  struct Case {
    const char* what;
    std::int64_t ran, stolen;  // in the window
    int start_processor, end_processor;
    std::int32_t ips_count;
    bool scaled;
  } cases[] = {
      {"alone", kWindow, 0, 0, 0, 100000, false},
      {"alone but for a little", kWindow * 95 / 100, 0, 0, 0, 100000, false},
      {"beside one busy process", kWindow / 2, 0, 1, 1, 200000, true},
      {"beside two", kWindow / 3, 0, 2, 2, 300000, true},
      {"its processor stolen half the time", kWindow, kWindow / 2, 3, 3, 200000, true},
      {"moved to another processor: its steal is not compared", kWindow, kWindow / 2, 3, 4, 100000,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRunningTime running({0, 0, 5'000'000'000, c.start_processor},
                                {kWindow, c.ran, 5'000'000'000 + c.stolen, c.end_processor});
    testing::FakeSignalChecks signals;
    testing::SteppingMonotonicClock monotonic;
    DelayUnit delay(signals, monotonic, &running);
    testing::ListClock clock = polls_counted(100000);
    EXPECT_EQ(delay.calibrate_delay(clock), c.ips_count);
    EXPECT_EQ(delay.calibration().polls, 100000);
    EXPECT_EQ(delay.calibration().scaled, c.scaled);
    EXPECT_EQ(delay.calibration().window_ns, kWindow);
    EXPECT_FALSE(delay.calibration().slow_clock) << "100 ns a poll is no slow clock";
  }
}

TEST(Calibration, WithoutARunningTimeTheCountIsThePolls) {
  testing::ListClock clock = polls_counted(1234);
  DelayUnit delay;
  EXPECT_EQ(delay.calibrate_delay(clock), 1234);
  EXPECT_FALSE(delay.calibration().scaled);
  EXPECT_FALSE(delay.calibration().slow_clock);
}

TEST(Calibration, ASlowClockKeepsItsCountAndIsToldAboveTheBarWhenItMadeTheUnitShort) {
  // 998 polls in 0.25 ms: 250 ns a poll, past a vDSO clock's. The unit is
  // timed on a clock stepping `step_ns` a reading: 1 ms over the first 16
  // units (62.5 us each, as under an emulator whose loop is slow too), or
  // 0.1 ms over 2^20 of them (short).
  struct Case {
    const char* what;
    std::int64_t step_ns;
    bool told;
  } cases[] = {
      {"the unit came out short", 100'000, true},
      {"the unit is long all the same", 1'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakePort port;
    testing::Rig rig(port);
    testing::SteppingMonotonicClock monotonic(c.step_ns);
    ScriptedRunningTime running({0, 0, 0, 0}, {250'000, 250'000, 0, 0});
    DelayUnit delay(rig.signals, monotonic, &running);
    Link link(rig.link_port, delay);
    // The rig's services, with a clock that counts the polls.
    testing::ListClock clock = polls_counted(998);
    Platform platform{rig.console, rig.keyboard, clock, rig.files, rig.signals};
    UploadRun run{platform, link, delay, rig.termination, rig.errors, ""};
    port.status = [](int read) -> std::uint8_t { return read == 0 ? pins::kDataIn : 0; };
    bring_up_on_screen(run);

    EXPECT_EQ(delay.ips_count(), 998) << "the count stays the polls";
    EXPECT_TRUE(delay.calibration().slow_clock);
    EXPECT_EQ(rig.console.row_text(3), " \xFE Bogus IPS count: 6986K");
    const int handshake_row = c.told ? 5 : 4;
    if (c.told) {
      EXPECT_EQ(rig.console.row_text(4).rfind(" ! Slow clock (250 ns a read): delay unit only ", 0),
                0u)
          << rig.console.row_text(4);
      EXPECT_TRUE(rig.console.row_text(4).ends_with(" us; set LPTSEND_UNIT=10us"));
      EXPECT_LE(rig.console.row_text(4).size(), 80u);
    }
    EXPECT_EQ(rig.console.row_text(handshake_row), "Initialising uplink daemon [........]");
    EXPECT_EQ(rig.console.row_text(handshake_row + 1), " \xFE Uplink established.");
  }
}

TEST(DelayUnitOfASetLength, WaitsOnTheMonotonicClockNeverLess) {
  testing::FakeSignalChecks signals;
  testing::SteppingMonotonicClock monotonic(1000);  // 1 us a reading
  DelayUnit delay(signals, monotonic);
  delay.set_ips_count(4'000'000);  // the steps would be thousands: unused now
  delay.set_fixed_length(25'000);
  const int before = monotonic.readings();
  delay.delay_unit();
  // The start, then readings until 25 us have passed.
  EXPECT_EQ(monotonic.readings() - before, 1 + 25);
  EXPECT_EQ(delay.units_spent(), 1u);
  EXPECT_EQ(signals.checks, 1) << "a unit of a set length is a check point as well";
}

TEST(UnitSetting, ALengthWithItsUnitOrARefusalThatSaysWhy) {
  struct Case {
    const char* setting;
    std::int64_t ns;   // when accepted
    const char* says;  // when refused
  } cases[] = {
      {nullptr, 0, nullptr},
      {"", 0, nullptr},
      {"25us", 25'000, nullptr},
      {"25\u00b5s", 25'000, nullptr},
      {"0.5ms", 500'000, nullptr},
      {"1500ns", 1'500, nullptr},
      {"0.01s", 10'000'000, nullptr},
      {"2.5ns", 3, nullptr},  // never shorter: rounded up
      {"25", 0, "no unit"},
      {"us", 0, "not a number"},
      {"0us", 0, "longer than 0"},
      {"-5us", 0, "longer than 0"},
      {"0.1ns", 0, "shorter than a nanosecond"},
      {"11ms", 0, "longer than 10ms"},
      {"1e9s", 0, "longer than 10ms"},
      {"ten us", 0, "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    const Result<std::int64_t> parsed = parse_unit_setting(c.setting);
    if (c.says == nullptr) {
      ASSERT_TRUE(parsed.ok()) << parsed.error().location;
      EXPECT_EQ(parsed.value(), c.ns);
      continue;
    }
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().location.find(c.says), std::string::npos) << parsed.error().location;
    EXPECT_NE(parsed.error().location.find("LPTSEND_UNIT=25us"), std::string::npos);
    EXPECT_STREQ(error_label(parsed.error()), "Bad delay unit setting");
  }
}

}  // namespace
}  // namespace lpt

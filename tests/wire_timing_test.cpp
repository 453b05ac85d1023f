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
#include "fakes/simulated_cable.h"
#include "link/delay.h"
#include "platform/linux/system/system_clock.h"
#include "program/unit_setting.h"
#include "upload/bring_up_screen.h"
#include "upload/main_sequence.h"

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

TEST(Calibration, TheStealTimeIsTheEighthNumberOfTheProcessorsOwnLine) {
  const std::string stat =
      "cpu  100 0 50 9000 5 0 3 777 0 0\n"
      "cpu1 10 0 5 900 0 0 0 12 0 0\n"
      "cpu10 10 0 5 900 0 0 0 34 0 0\n"
      "cpu2 10 0 5 900 0 0 x 56 0 0\n"
      "cpu3 10 0 5 900\n"
      "intr 12345\n";
  struct Case {
    int processor;
    std::int64_t stolen_ns;
    const char* what;
  } cases[] = {
      {1, 12 * 10'000'000, "cpu1, not cpu10 nor the total"},
      {10, 34 * 10'000'000, "cpu10"},
      {2, 0, "a field that is no number"},
      {3, 0, "a line cut short"},
      {7, 0, "no line for the processor"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stolen_from_stat(stat, c.processor, 10'000'000), c.stolen_ns) << c.what;
  }
}

TEST(Calibration, WithoutARunningTimeTheCountIsThePolls) {
  testing::ListClock clock = polls_counted(1234);
  DelayUnit delay;
  EXPECT_EQ(delay.calibrate_delay(clock), 1234);
  EXPECT_FALSE(delay.calibration().scaled);
  EXPECT_FALSE(delay.calibration().slow_clock);
}

/// A monotonic clock on which every delay unit of `delay` lasts `unit_ns`:
/// it reads the units spent so far. `delay` is set before the first reading.
class UnitPacedClock final : public MonotonicClock {
 public:
  explicit UnitPacedClock(std::int64_t unit_ns) : unit_ns_(unit_ns) {}
  std::int64_t now_ns() override {
    return static_cast<std::int64_t>(delay->units_spent()) * unit_ns_;
  }
  const DelayUnit* delay = nullptr;

 private:
  std::int64_t unit_ns_;
};

/// A calibration of 998 polls in 0.25 ms: 250 ns a poll, past a vDSO
/// clock's, on the rig's console, keyboard, files and signals.
struct SlowClockRun {
  SlowClockRun(Port& port, MonotonicClock& monotonic, const std::string& tail = "")
      : rig(port, tail), delay(rig.signals, monotonic, &running), link(rig.link_port, delay) {}
  testing::Rig rig;
  ScriptedRunningTime running{{0, 0, 0, 0}, {250'000, 250'000, 0, 0}};
  DelayUnit delay;
  Link link;
  testing::ListClock clock = polls_counted(998);
  Platform platform{rig.console, rig.keyboard, clock, rig.files, rig.signals};
  UploadRun run{platform, link, delay, rig.termination, rig.errors, rig.run_context.command_tail};
};

TEST(Calibration, ASlowClockKeepsItsCountAndIsToldAboveTheBarWhenItMadeTheUnitShort) {
  struct Case {
    const char* what;
    std::int64_t unit_ns;   // as the units are timed; 0: a stepping clock
    std::int64_t fixed_ns;  // LPTSEND_UNIT
    const char* told;       // the end of the line under the count; null: none
  } cases[] = {
      {"the unit came out short", 9'000, 0, "only 9.0 us; set LPTSEND_UNIT=10us"},
      {"the unit is as long as the one advised", 10'000, 0, nullptr},
      {"a unit of a set length", 0, 25'000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitPacedClock paced(c.unit_ns);
    testing::SteppingMonotonicClock stepping(1000);
    MonotonicClock& monotonic = c.unit_ns > 0 ? static_cast<MonotonicClock&>(paced)
                                              : static_cast<MonotonicClock&>(stepping);
    testing::FakePort port;
    SlowClockRun slow(port, monotonic);
    paced.delay = &slow.delay;
    slow.delay.set_fixed_length(c.fixed_ns);
    port.status = [](int read) -> std::uint8_t { return read == 0 ? pins::kDataIn : 0; };
    EXPECT_EQ(bring_up_on_screen(slow.run), c.told ? 7 : 6) << "the row after the closing line";

    EXPECT_EQ(slow.delay.ips_count(), 998) << "the count stays the polls";
    EXPECT_TRUE(slow.delay.calibration().slow_clock);
    const testing::FakeConsole& console = slow.rig.console;
    EXPECT_EQ(console.row_text(3), " \xFE Bogus IPS count: 6986K");
    const int handshake_row = c.told ? 5 : 4;
    if (c.told) {
      EXPECT_EQ(console.row_text(4),
                std::string(" ! Slow clock (250 ns a read): delay unit ") + c.told);
    }
    EXPECT_EQ(console.row_text(handshake_row), "Initialising uplink daemon [........]");
    EXPECT_EQ(console.row_text(handshake_row + 1), " \xFE Uplink established.");
  }
}

TEST(Calibration, TheSlowClockLineMovesTheUploadsRowsDownWithIt) {
  // The percentage must not land on "Uploading file..." a row up.
  UnitPacedClock paced(9'000);
  testing::SimulatedCable cable;
  SlowClockRun slow(cable.port, paced, "F.BIN");
  paced.delay = &slow.delay;
  slow.rig.files.add("F.BIN", std::vector<std::uint8_t>(600, 0x5A));
  EXPECT_EQ(slow.rig.run([&] { run_upload(slow.run); }), ExitStatus::Completed);
  const char* rows[] = {
      "Initializing parallel port...",
      "Calculating Bogus IPS...",
      " \xFE Bogus IPS count: 6986K",
      " ! Slow clock (250 ns a read): delay unit only 9.0 us; set LPTSEND_UNIT=10us",
      "Initialising uplink daemon [........]",
      " \xFE Uplink established.",
      "Opening file 'F.BIN'",
      "Uploading file...",
      " 100% completed!",
      "Now returning to command prompt...",
  };
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(slow.rig.console.row_text(r), rows[r - 1]) << "row " << r;
  }
  EXPECT_EQ(cable.received().size(), 601u);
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
      {"2.5ns", 3, nullptr},           // never shorter: rounded up
      {"10\u03bcs", 10'000, nullptr},  // the Greek mu as well as the micro sign
      {"10US", 10'000, nullptr},
      {"10uS", 10'000, nullptr},
      {"2MS", 2'000'000, nullptr},
      {"7NS", 7, nullptr},
      {"0.001S", 1'000'000, nullptr},
      {"10\u00b5S", 10'000, nullptr},
      {"25", 0, "no unit"},
      {"25xs", 0, "no unit"},
      {"25 us", 0, "no unit"},
      {"us", 0, "not a number"},
      {"abc", 0, "not a number"},
      {"\u03bcs", 0, "not a number"},
      {"infus", 0, "not a number"},
      {"1e999us", 0, "out of range"},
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
      ASSERT_TRUE(parsed.ok()) << parsed.error().message;
      EXPECT_EQ(parsed.value(), c.ns);
      continue;
    }
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find(c.says), std::string::npos) << parsed.error().message;
    EXPECT_NE(parsed.error().message.find("LPTSEND_UNIT=25us"), std::string::npos);
    EXPECT_STREQ(error_label(parsed.error()), "Bad delay unit setting");
  }
}

}  // namespace
}  // namespace lpt

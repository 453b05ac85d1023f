// The delay unit's length: a calibration that notices it did not have the
// processor to itself, a slow clock told on the screen, and a unit of a
// length the user sets.

#include <gtest/gtest.h>

#include <algorithm>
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

/// Readings a test chose, in order: the start and the end of each window;
/// once they are used up, the last again.
class ScriptedRunningTime final : public RunningTime {
 public:
  ScriptedRunningTime(Reading start, Reading end) : readings_{start, end} {}
  explicit ScriptedRunningTime(std::vector<Reading> readings) : readings_(std::move(readings)) {}
  Reading now() override {
    const Reading reading = readings_[std::min(taken_, readings_.size() - 1)];
    ++taken_;
    return reading;
  }

 private:
  std::vector<Reading> readings_;
  std::size_t taken_ = 0;
};

/// A clock whose calibration windows count exactly `polls` polls each, one
/// window after the other.
testing::ListClock polls_counted(std::vector<int> polls) {
  std::vector<float> readings;
  float start = 100.0f;
  for (const int window : polls) {
    readings.insert(readings.end(), static_cast<std::size_t>(window) + 1, start);
    readings.push_back(start + 1.0f);
    start += 2.0f;
  }
  return testing::ListClock(readings);
}
testing::ListClock polls_counted(int polls) { return polls_counted(std::vector<int>{polls}); }

TEST(Calibration, AWindowTheProgramRanTooLittleOfCountsWhatItWouldHaveAlone) {
  // 100000 polls in 10 ms: 100 ns a poll, as a vDSO clock reads. The steal
  // is counted in steps of 0.5 ms, as /proc/stat counts it in ticks.
  constexpr std::int64_t kWindow = 10'000'000;
  constexpr std::int64_t kStep = 500'000;
  constexpr std::int64_t kUnknown = -1;
  struct Case {
    const char* what;
    std::int64_t ran, stolen, waited;  // in the window
    int start_processor, end_processor;
    std::int32_t ips_count;
    bool scaled;
  } cases[] = {
      {"alone", kWindow, 0, 0, 0, 0, 100000, false},
      {"alone but for a little", kWindow * 95 / 100, 0, kUnknown, 0, 0, 100000, false},
      {"beside one busy process", kWindow / 2, 0, kWindow / 2, 1, 1, 200000, true},
      {"beside one, its waits unknown", kWindow / 2, 0, kUnknown, 1, 1, 200000, true},
      {"beside two", kWindow / 3, 0, kWindow * 2 / 3, 2, 2, 300000, true},
      {"stolen half the time, counted in its own time", kWindow, kWindow / 2 + kStep, 0, 3, 3,
       200000, true},
      {"moved to another processor: its steal is not compared", kWindow, kWindow / 2, 0, 3, 4,
       100000, false},
      // The kernel leaves the steal out of the thread's time already: it must
      // not be taken off a second time.
      {"stolen 8 %, left out of its time", kWindow * 92 / 100, kWindow * 8 / 100, 0, 5, 5, 100000,
       false},
      {"stolen 8 %, left out, read a step high", kWindow * 92 / 100, kWindow * 8 / 100 + kStep, 0,
       5, 5, 100000, false},
      {"stolen 8 %, left out, beside a busy process", kWindow * 46 / 100, kWindow * 8 / 100,
       kWindow * 46 / 100, 6, 6, 217391, true},
      {"stolen 40 %, half left out and half counted", kWindow * 80 / 100,
       kWindow * 40 / 100 + kStep, 0, 7, 7, 166667, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t waited_before = c.waited == kUnknown ? kUnknown : 7'000'000;
    const std::int64_t waited_after = c.waited == kUnknown ? kUnknown : 7'000'000 + c.waited;
    ScriptedRunningTime running(
        {0, 0, 5'000'000'000, c.start_processor, kStep, waited_before, 0},
        {kWindow, c.ran, 5'000'000'000 + c.stolen, c.end_processor, kStep, waited_after, 0});
    testing::FakeSignalChecks signals;
    testing::SteppingMonotonicClock monotonic;
    DelayUnit delay(signals, monotonic, &running);
    testing::ListClock clock = polls_counted(100000);
    EXPECT_EQ(delay.calibrate_delay(clock), c.ips_count);
    EXPECT_EQ(delay.calibration().polls, 100000);
    EXPECT_EQ(delay.calibration().scaled, c.scaled);
    EXPECT_EQ(delay.calibration().window_ns, kWindow);
    EXPECT_EQ(delay.calibration().windows, 1) << "no pause: one window";
    EXPECT_FALSE(delay.calibration().slow_clock) << "100 ns a poll is no slow clock";
  }
}

TEST(Calibration, AWindowWithAPauseInItIsMeasuredAgainAtMostThreeTimes) {
  // Each window 10 ms of polls at 100 ns; a pause stretches the window's
  // wall time, not the polls the program counted while it ran.
  constexpr std::int64_t kWindow = 10'000'000;
  struct Window {
    std::int64_t away;  // stopped or asleep, beside the 10 ms it ran
    bool continued;     // a SIGCONT came during it
    int polls;
  };
  struct Case {
    const char* what;
    std::vector<Window> windows;
    std::int32_t ips_count;
    bool paused;  // the last window measured was paused all the same
  } cases[] = {
      {"stopped 1 s, continued", {{1'000'000'000, true, 40000}, {0, false, 100000}}, 100000, false},
      {"suspended 5 ms, no signal seen",
       {{5'000'000, false, 50000}, {0, false, 100000}},
       100000,
       false},
      {"continued, though not away long",
       {{100'000, true, 99000}, {0, false, 100000}},
       100000,
       false},
      {"away 0.5 ms: kept", {{500'000, false, 97000}}, 97000, false},
      {"paused twice",
       {{3'000'000, false, 70000}, {3'000'000, true, 70000}, {0, false, 100000}},
       100000,
       false},
      // The fourth window is kept: its time away does not count as time the
      // program could have run, so it is not scaled up for it.
      {"paused in all four",
       {{3'000'000, false, 70000},
        {3'000'000, false, 70000},
        {3'000'000, false, 70000},
        {3'000'000, true, 80000},
        {0, false, 100000}},
       80000,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RunningTime::Reading> readings;
    std::vector<int> polls;
    std::int64_t wall = 0, thread = 0, continues = 0;
    for (const Window& w : c.windows) {
      readings.push_back({wall, thread, 0, 0, 0, 0, continues});
      wall += kWindow + w.away;
      thread += kWindow;
      continues += w.continued ? 1 : 0;
      readings.push_back({wall, thread, 0, 0, 0, 0, continues});
      polls.push_back(w.polls);
    }
    ScriptedRunningTime running(readings);
    testing::FakeSignalChecks signals;
    testing::SteppingMonotonicClock monotonic;
    DelayUnit delay(signals, monotonic, &running);
    testing::ListClock clock = polls_counted(polls);
    const int measured = std::min<int>(static_cast<int>(c.windows.size()), 4);
    EXPECT_EQ(delay.calibrate_delay(clock), c.ips_count);
    EXPECT_EQ(delay.calibration().windows, measured);
    EXPECT_EQ(delay.calibration().paused, c.paused);
    EXPECT_FALSE(delay.calibration().scaled);
    EXPECT_EQ(signals.checks, measured) << "a check point after each window";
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

TEST(Calibration, TheRunQueueWaitIsTheSecondNumberOfTheSchedstat) {
  struct Case {
    const char* text;
    std::int64_t waited_ns;
  } cases[] = {
      {"1219326 146144 2\n", 146144}, {"98765432100 0 17\n", 0}, {"1219326", -1},
      {"1219326  146144 2\n", -1},    {"x 146144 2\n", -1},      {"", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(waited_from_schedstat(c.text), c.waited_ns) << c.text;
  }
}

TEST(Calibration, AClockIsSlowByTheTimeThePollsRanNotByTheWallClock) {
  struct Case {
    const char* what;
    std::int64_t window_ns;
    std::int64_t ran_ns;
    bool slow;
  } cases[] = {
      {"250 ns a poll, ran all the window", 250'000, 250'000, true},
      {"500 ns a poll by the wall, 150 ns as it ran beside a busy process", 500'000, 150'000,
       false},
      {"201 ns a poll as it ran", 400'000, 201'000, true},
      {"no running time read: by the wall", 250'000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRunningTime running({0, 0, 0, 0}, {c.window_ns, c.ran_ns, 0, 0});
    testing::FakeSignalChecks signals;
    testing::SteppingMonotonicClock monotonic;
    DelayUnit delay(signals, monotonic, &running);
    testing::ListClock clock = polls_counted(998);
    (void)delay.calibrate_delay(clock);
    EXPECT_EQ(delay.calibration().slow_clock, c.slow);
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

TEST(Calibration, TheLinesUnderTheCountComeInOneOrderEachMovingTheBarDown) {
  // 2^30 - 998 before the 998 polls: 2^30 x 7 wraps on the count line, and
  // 2^30 x 2 wraps the attempt pause to none, so the test stays quick.
  constexpr std::int32_t kWrapping = (1 << 30) - 998;
  const std::string set_unit = " Delay unit: set to 25.000 us (LPTSEND_UNIT), 26.015 us as timed";
  struct Case {
    const char* what;
    std::int64_t unit_ns;   // as the units are timed; 0: a stepping clock
    std::int64_t fixed_ns;  // LPTSEND_UNIT
    std::int32_t count_before;
    std::vector<std::string> under;  // the lines under the count
  } cases[] = {
      {"the unit came out short",
       9'000,
       0,
       0,
       {" ! Slow clock (250 ns a read): delay unit only 9.0 us; set LPTSEND_UNIT=10us"}},
      {"the unit is as long as the one advised", 10'000, 0, 0, {}},
      {"a unit of a set length", 0, 25'000, 0, {set_unit}},
      {"a set length, and a count over the line's range",
       0,
       25'000,
       kWrapping,
       {set_unit, " ! Count over the line's range: delay unit 26.0 us"}},
      {"a short unit, and a count over the line's range",
       9'000,
       0,
       kWrapping,
       {" ! Slow clock (250 ns a read): delay unit only 9.0 us; set LPTSEND_UNIT=10us",
        " ! Count over the line's range: delay unit 9.0 us"}},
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
    slow.delay.set_ips_count(c.count_before);
    port.status = [](int read) -> std::uint8_t { return read == 0 ? pins::kDataIn : 0; };
    const int under = static_cast<int>(c.under.size());
    EXPECT_EQ(bring_up_on_screen(slow.run), 6 + under) << "the row after the closing line";

    EXPECT_EQ(slow.delay.ips_count(), c.count_before + 998) << "the count stays the polls";
    EXPECT_TRUE(slow.delay.calibration().slow_clock);
    const testing::FakeConsole& console = slow.rig.console;
    if (c.count_before == 0) {
      EXPECT_EQ(console.row_text(3), " \xFE Bogus IPS count: 6986K");
    }
    for (int line = 0; line < under; ++line) {
      EXPECT_EQ(console.row_text(4 + line), c.under[static_cast<std::size_t>(line)]);
    }
    EXPECT_EQ(console.row_text(4 + under), "Initialising uplink daemon [........]");
    EXPECT_EQ(console.row_text(5 + under), " \xFE Uplink established.");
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

// The cable check in-process: one reading when redirected, the live display
// with its keys, the clock left low, and a port that cannot be used.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/simulated_port.h"
#include "fakes/fake_console.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_port.h"
#include "fakes/memory_files.h"
#include "fakes/reporting_fakes.h"
#include "fakes/status_check.h"
#include "link/link_port.h"
#include "program/port_setting.h"
#include "program/port_setup.h"
#include "program/probe_program.h"
#include "program/probe_screen.h"

namespace lpt {
namespace {

using testing::FakePort;

/// A probe run over `backend`, with fakes for everything else. `each_pause`
/// is called with the pause's number (from 1) between live readings.
struct ProbeRun : testing::ReportingFakes {
  explicit ProbeRun(Port& adapter) : backend(adapter), port(adapter, errors) {}

  ExitStatus run(std::function<void(int)> each_pause = {}) {
    ProbeServices services{console, keyboard, port, backend.describe(), [&] {
                             ++pauses;
                             if (each_pause) each_pause(pauses);
                             // A run that never sees ESC would hang the test.
                             if (pauses > 1000) keyboard.type(kEscKey);
                           }};
    services.delay_unit_line = delay_unit_line;
    try {
      ExitStatus status = run_probe(services);
      EXPECT_TRUE(succeeded(backend.release()));
      return status;
    } catch (const RunEnded& ended) {
      EXPECT_TRUE(succeeded(backend.release()));
      return static_cast<ExitStatus>(ended.status);
    }
  }

  bool shows(const std::string& text) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (console.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  Port& backend;
  LinkPort port;
  std::function<std::string()> delay_unit_line;
  int pauses = 0;
};

TEST(ProbeScreen, NamesEachInputsPinBitAndLevelWithBusyShownAsThePin) {
  EXPECT_EQ(probe_input_rows(0xD8),
            (std::vector<std::string>{
                "Inputs, status register 0xD8:",
                "  pin 15  nError    status bit 3 = 1   high",
                "  pin 13  Select    status bit 4 = 1   high",
                "  pin 12  PaperOut  status bit 5 = 0   low   data in: the device's data line",
                "  pin 10  nAck      status bit 6 = 1   high",
                "  pin 11  Busy      status bit 7 = 1   low   (the bit reads inverted)",
            }));
  const std::vector<std::string> all_high = probe_input_rows(0x78);  // every pin high
  for (std::size_t i = 1; i < all_high.size(); ++i) {
    EXPECT_NE(all_high[i].find(" high"), std::string::npos) << all_high[i];
  }
  EXPECT_NE(all_high[5].find("bit 7 = 0"), std::string::npos);
  for (const auto& rows : {probe_input_rows(0xFF), probe_output_rows(0xFF), probe_key_rows()}) {
    for (const std::string& row : rows) EXPECT_LT(row.size(), 80u) << row;
  }
}

TEST(ProbeScreen, KeysToggleDataOutAndTheClockAndZeroSetsBothLow) {
  EXPECT_EQ(probe_data_after_key("2", 0), 1);
  EXPECT_EQ(probe_data_after_key("2", 1), 0);
  EXPECT_EQ(probe_data_after_key("3", 1), 3);
  EXPECT_EQ(probe_data_after_key("3", 3), 1);
  EXPECT_EQ(probe_data_after_key("0", 3), 0);
  EXPECT_EQ(probe_data_after_key("x", 2), 2);
  EXPECT_EQ(probe_data_after_key(std::string("\0\x48", 2), 2), 2) << "an extended key";
}

TEST(Probe, RedirectedItPrintsOneReadingOfTheSimulatedDevice) {
  struct Case {
    const char* options;
    const char* status_row;
    const char* pin_12;
  };
  for (const Case c :
       {Case{"line=silent", "Inputs, status register 0xD8:", "status bit 5 = 0   low"},
        Case{"line=stuck", "Inputs, status register 0xF8:", "status bit 5 = 1   high"}}) {
    SCOPED_TRACE(c.options);
    Result<SimOptions> options = parse_sim_options(c.options);
    ASSERT_TRUE(options.ok());
    SimulatedPort sim(options.value(), "sim:" + std::string(c.options));
    ProbeRun probe(sim);
    probe.console.interactive = false;
    EXPECT_EQ(probe.run(), ExitStatus::Completed);
    const std::vector<std::string>& lines = probe.console.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0],
              "lptsend-probe " LPTSEND_VERSION ": cable check on sim:" + std::string(c.options));
    EXPECT_EQ(lines[1], c.status_row);
    EXPECT_NE(lines[4].find(c.pin_12), std::string::npos) << lines[4];
    EXPECT_EQ(lines[7], "Outputs, data register 0x00:");
    EXPECT_EQ(probe.pauses, 0);
  }
}

TEST(Probe, InputNotATerminalAlsoGivesOneReading) {
  FakePort fake;
  fake.status = [](int) -> std::uint8_t { return 0x7F; };
  ProbeRun probe(fake);
  probe.keyboard.interactive = false;
  EXPECT_EQ(probe.run(), ExitStatus::Completed);
  EXPECT_EQ(probe.console.lines().at(1), "Inputs, status register 0x7F:");
  EXPECT_EQ(fake.writes, (std::vector<std::uint8_t>{0})) << "outputs set low, nothing else";
  EXPECT_EQ(fake.reads, 1);
}

TEST(Probe, LiveKeysDriveTheOutputsAndEscLeavesTheClockLow) {
  FakePort fake;
  fake.name = "/dev/parport0";
  ProbeRun probe(fake);
  std::vector<std::string> outputs_seen;
  ExitStatus status = probe.run([&](int pause) {
    outputs_seen.push_back(probe.console.row_text(10));
    const char* keys[] = {"2", "3", "2", "0", "3", "\x1b"};
    if (pause <= 6) probe.keyboard.type(keys[pause - 1]);
  });
  EXPECT_EQ(status, ExitStatus::Completed);
  EXPECT_EQ(probe.console.row_text(1),
            "lptsend-probe " LPTSEND_VERSION ": cable check on /dev/parport0");
  // Set low at the start, then each key; ESC with the clock high lowers it.
  EXPECT_EQ(fake.writes, (std::vector<std::uint8_t>{0, 1, 3, 2, 0, 2, 0}));
  EXPECT_EQ(outputs_seen, (std::vector<std::string>{
                              "Outputs, data register 0x00:", "Outputs, data register 0x01:",
                              "Outputs, data register 0x03:", "Outputs, data register 0x02:",
                              "Outputs, data register 0x00:", "Outputs, data register 0x02:"}));
  EXPECT_EQ(probe.console.row_text(12), "  pin 3   clock     data bit 1 = 0   low");
  EXPECT_TRUE(probe.shows("ESC = quit"));
  EXPECT_TRUE(probe.shows("Port left with the clock low."));
}

TEST(Probe, TheEndOfInputEndsTheLiveDisplayWithTheClockLow) {
  FakePort fake;
  ProbeRun probe(fake);
  probe.run([&](int pause) {
    if (pause == 1) probe.keyboard.type("3");  // clock high
    if (pause == 2) probe.keyboard.at_end = true;
  });
  EXPECT_EQ(probe.pauses, 2) << "the display went on after its input ended";
  EXPECT_EQ(fake.writes, (std::vector<std::uint8_t>{0, 2, 0}));
  EXPECT_TRUE(probe.shows("Port left with the clock low."));
}

TEST(Probe, TheLiveDisplayFollowsTheInputs) {
  FakePort fake;
  // Pin 12 goes high from the third reading on, then Busy's bit as well.
  fake.status = [](int read) -> std::uint8_t { return read < 2 ? 0x58 : read < 4 ? 0x78 : 0xF8; };
  ProbeRun probe(fake);
  std::vector<std::string> pin_12, busy;
  probe.run([&](int pause) {
    pin_12.push_back(probe.console.row_text(6));
    busy.push_back(probe.console.row_text(8));
    if (pause == 4) probe.keyboard.type(kEscKey);
  });
  ASSERT_EQ(pin_12.size(), 4u);
  EXPECT_NE(pin_12[0].find("bit 5 = 0   low"), std::string::npos) << pin_12[0];
  EXPECT_NE(pin_12[1].find("bit 5 = 1   high"), std::string::npos) << pin_12[1];
  EXPECT_NE(busy[2].find("bit 7 = 0   high"), std::string::npos) << busy[2];
  EXPECT_NE(busy[3].find("bit 7 = 1   low"), std::string::npos) << busy[3];
  EXPECT_EQ(fake.writes, (std::vector<std::uint8_t>{0})) << "no key, no write; the clock was low";
}

TEST(Probe, APortThatCannotBeUsedEndsThroughTheErrorReportUnderTheTitle) {
  FakePort fake;
  fake.name = "/dev/parport3";
  fake.open_error = PlatformError{ErrorCode::DeviceUnavailable, "opening /dev/parport3: gone"};
  ProbeRun probe(fake);
  EXPECT_EQ(probe.run(), ExitStatus::PlatformFailure);
  EXPECT_EQ(probe.console.row_text(1),
            "lptsend-probe " LPTSEND_VERSION ": cable check on /dev/parport3");
  EXPECT_EQ(probe.console.row_text(2), "Device unavailable (opening /dev/parport3: gone)");
  EXPECT_EQ(probe.console.row_text(3), "Hit any key to return to system");
  EXPECT_TRUE(fake.writes.empty());
}

TEST(Probe, KeysTypedFasterThanTheDisplayRedrawsAreAllTakenAtTheNextReading) {
  FakePort fake;
  ProbeRun probe(fake);
  for (int i = 0; i < 501; ++i) probe.keyboard.type("2");
  std::vector<std::size_t> waiting;
  std::vector<std::string> pin_2;
  EXPECT_EQ(probe.run([&](int pause) {
    waiting.push_back(probe.keyboard.waiting());
    pin_2.push_back(probe.console.row_text(11));
    if (pause == 2) probe.keyboard.type(kEscKey);
  }),
            ExitStatus::Completed);
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0], 0u) << "no backlog after the first reading";
  EXPECT_NE(pin_2[0].find("data bit 0 = 1   high"), std::string::npos) << pin_2[0];
  // The first write sets both low; then every one of the 501 toggles.
  EXPECT_EQ(fake.writes.size(), 1u + 501u);
  EXPECT_EQ(fake.writes.back(), 1);
}

TEST(Probe, TheDelayUnitMeasuredStandsUnderTheTitle) {
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "redirected");
    FakePort fake;
    ProbeRun probe(fake);
    probe.console.interactive = live;
    probe.delay_unit_line = [] { return std::string("Delay unit here: 10.312 us"); };
    probe.keyboard.type(kEscKey);
    EXPECT_EQ(probe.run(), ExitStatus::Completed);
    EXPECT_EQ(probe.console.row_text(2), "Delay unit here: 10.312 us");
    EXPECT_EQ(probe.console.row_text(3), "Inputs, status register 0x00:");
  }
}

TEST(ProbeProgram, AnUnknownArgumentIsNamedBeforeTheUsage) {
  char name[] = "lptsend-probe";
  char bogus[] = "--bogus\x1b[2J";
  char* argv[] = {name, bogus, nullptr};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_probe_program(2, argv), 64);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told.rfind("lptsend-probe: unknown argument '--bogus?[2J' (it takes none)\n", 0), 0u)
      << told;
  EXPECT_NE(told.find("Usage: lptsend-probe"), std::string::npos) << told;
}

TEST(ProbeProgram, TheSimulatedDeviceHoldsOnlyTheLinkToTheLinksWireRules) {
  // Both outputs low at once after 0x03: a breach for the link, a key for
  // the probe.
  for (const PortUser user : {PortUser::Link, PortUser::Probe}) {
    Result<PortSetting> setting = parse_port_setting("sim", nullptr);
    ASSERT_TRUE(setting.ok());
    Result<std::unique_ptr<Port>> port = make_port(setting.value(), {.user = user});
    ASSERT_TRUE(port.ok());
    ASSERT_TRUE(succeeded(port.value()->open()));
    ASSERT_TRUE(succeeded(port.value()->write_data(0x03)));
    ASSERT_TRUE(succeeded(port.value()->write_data(0x00)));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(succeeded(port.value()->release()));
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.empty(), user == PortUser::Probe) << told;
  }
}

}  // namespace
}  // namespace lpt

namespace lpt {
namespace {

TEST(ProbeErrorReport, SaysItEndsWithoutAKeyOnlyWhenNoneCanComeAndOnlyForTheProbe) {
  struct Case {
    const char* what;
    ErrorReport::WithoutKey without_key;
    bool console_live, keyboard_live;
    std::string last_line;
    int waits;  // 1 when the report waited for a key
  } cases[] = {
      {"the probe, input redirected", ErrorReport::WithoutKey::SaysSo, true, false, kNoKeyLine, 0},
      {"the probe, output redirected", ErrorReport::WithoutKey::SaysSo, false, true, kNoKeyLine, 0},
      {"the probe on a terminal", ErrorReport::WithoutKey::SaysSo, true, true,
       "Hit any key to return to system", 1},
      {"lptsend, input redirected", ErrorReport::WithoutKey::SameLine, true, false,
       "Hit any key to return to system", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeConsole console;
    testing::FakeKeyboard keyboard;
    testing::MemoryFiles files;
    Termination termination{files};
    ErrorReport report(console, keyboard, termination, c.without_key);
    console.interactive = c.console_live;
    keyboard.interactive = c.keyboard_live;
    keyboard.type(" ");
    try {
      report.report({ErrorCode::DeviceUnavailable, "opening /dev/parport9: gone"});
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, static_cast<int>(ExitStatus::PlatformFailure));
    }
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines().back(), c.last_line);
    EXPECT_EQ(keyboard.waits, c.waits);
  }
}

}  // namespace
}  // namespace lpt

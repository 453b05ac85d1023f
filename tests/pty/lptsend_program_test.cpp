// build/lptsend itself: the usage text, and a run whose port setting names
// no adapter, which must end in the platform's error report, on a terminal
// and redirected.

#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/redirected_run.h"
#include "pty/temporary_path.h"
#include "pty/upload_run_fixture.h"

namespace lpt::pty {
namespace {

constexpr const char* kStarting = "Initializing parallel port...";

/// Every line of `text` ends with CR LF, and nothing follows the last.
::testing::AssertionResult crlf_lines(const std::string& text) {
  if (text.empty() || !text.ends_with("\r\n")) {
    return ::testing::AssertionFailure() << "not ended by CR LF: " << escape_bytes(text);
  }
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
    if (i == 0 || text[i - 1] != '\r') {
      return ::testing::AssertionFailure()
             << "LF without CR at " << i << ": " << escape_bytes(text);
    }
  }
  return ::testing::AssertionSuccess();
}

/// The report of a port setting that names no adapter, as redirected output
/// carries it.
void expect_port_setting_report(const std::string& output) {
  EXPECT_TRUE(crlf_lines(output));
  EXPECT_TRUE(output.starts_with(std::string(kStarting) + "\r\n")) << escape_bytes(output);
  EXPECT_NE(output.find("Bad port setting"), std::string::npos) << escape_bytes(output);
  EXPECT_NE(output.find("LPTSEND_PORT"), std::string::npos) << escape_bytes(output);
  EXPECT_TRUE(output.ends_with(kHitAnyKey + "\r\n")) << escape_bytes(output);
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << escape_bytes(output);
}

TEST(LptsendProgram, UsageAndVersionGoToStandardOutputWithStatus0) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const RedirectedRun run = run_redirected(lptsend("nonsense", {option}));
    EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
    EXPECT_TRUE(run.output.starts_with("Usage: lptsend FILE\n")) << run.describe();
    for (const char* named :
         {"LPTSEND_PORT", "gpio:", "ftdi", "sim", "LPTSEND_TRACE", "LPTSEND_UNIT", "Exit status"}) {
      EXPECT_NE(run.output.find(named), std::string::npos) << named;
    }
    EXPECT_EQ(run.errors, "");
  }
  const RedirectedRun version = run_redirected(lptsend("nonsense", {"--version"}));
  EXPECT_EQ(version.end, ProgramEnd::exited(0)) << version.describe();
  EXPECT_EQ(version.output, std::string("lptsend ") + LPTSEND_VERSION + "\n");
}

TEST(LptsendProgram, UsageOrVersionThatCannotBeWrittenFailsWithStatus5) {
  for (const char* program : {"lptsend", "lptsend-probe"}) {
    for (const char* option : {"--help", "-h", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const std::string path = std::string(LPTSEND_BINARY_DIR) + "/" + program;
      const RedirectedRun run = run_redirected(
          ProgramSpec("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", path, option}));
      EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
      EXPECT_NE(run.errors.find("standard output: No space left on device"), std::string::npos)
          << run.describe();
    }
  }
}

TEST(LptsendProgram, UsageOnATerminalLeavesTheScreenAndTheTerminalAlone) {
  PtySession session(lptsend("nonsense", {"--help"}));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(session.row(1), "Usage: lptsend FILE") << session.describe();
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.describe();
  EXPECT_EQ(session.modes_after(), session.modes_before());
}

TEST(LptsendProgram, AnUnknownPortSettingEndsInTheErrorReportAfterAKey) {
  PtySession session(lptsend("nonsense", {"DATA.BIN"}));
  ASSERT_TRUE(session.wait_for_text(kHitAnyKey));
  EXPECT_EQ(session.row(1), kStarting) << session.describe();
  EXPECT_TRUE(session.row(2).starts_with("Bad port setting")) << session.describe();
  EXPECT_TRUE(session.screen().shows("LPTSEND_PORT"));
  EXPECT_FALSE(session.modes_now().canonical());

  session.pump_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(session.end()) << "did not wait for a key\n" << session.describe();
  session.send(" ");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(5)));
  EXPECT_EQ(session.modes_after(), session.modes_before());
  EXPECT_FALSE(session.screen().alternate_screen());
  EXPECT_TRUE(session.screen().shows(kHitAnyKey));
}

TEST(LptsendProgram, SigintDuringTheErrorReportsWaitRestoresTheTerminal) {
  PtySession session(lptsend("nonsense", {"DATA.BIN"}));
  ASSERT_TRUE(session.wait_for_text(kHitAnyKey));
  session.signal(SIGINT);
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(128 + SIGINT)));
  EXPECT_EQ(session.modes_after(), session.modes_before());
}

TEST(LptsendProgram, RedirectedOutputCarriesTheReportAsCrLfLinesWithoutWaiting) {
  // Output to a file while a person could still type on the terminal: the
  // report must not wait for a key nobody sees being asked for.
  const TemporaryPath report("lptsend_report.txt");
  const std::string& file = report.path();
  PtySession on_terminal(lptsend("nonsense", {"DATA.BIN"}),
                         TerminalOptions().with_output_file(file));
  ASSERT_TRUE(on_terminal.exits_with(ProgramEnd::exited(5)));
  EXPECT_EQ(on_terminal.modes_after(), on_terminal.modes_before());
  expect_port_setting_report(read_file(file).value_or(""));

  for (const OutputSink sink : {OutputSink::Pipe, OutputSink::File}) {
    const RedirectedRun run =
        run_redirected(lptsend("nonsense", {"DATA.BIN"}), RedirectedOptions().with_output(sink));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    expect_port_setting_report(run.output);
  }
}

TEST(LptsendProgram, LptsendUnitIsReadOnceAndTheFirstBadSettingIsToldBeforeAnythingIsSent) {
  const TemporaryPath file("lptsend_unit.bin");
  std::ofstream(file.path()) << "AB";
  struct Case {
    const char* port;
    const char* unit;
    const char* told;  // the start of the report
  } cases[] = {
      {"sim", "25", "Bad delay unit setting (LPTSEND_UNIT='25': "},
      {"sim", "0us", "Bad delay unit setting (LPTSEND_UNIT='0us': "},
      {"nonsense", "25", "Bad port setting (LPTSEND_PORT='nonsense': "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.unit);
    const RedirectedRun run =
        run_redirected(lptsend(c.port, {file.path()}).set_env("LPTSEND_UNIT", c.unit));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    EXPECT_NE(run.output.find(std::string("\r\n") + c.told), std::string::npos) << run.describe();
    EXPECT_EQ(run.output.find("Calculating"), std::string::npos) << "nothing sent";
  }

  // A good one sets the units: the trace's header notes them timed at no
  // less than asked.
  const TemporaryPath trace("lptsend_unit.vcd");
  const RedirectedRun run = run_redirected(lptsend("sim", {file.path()})
                                               .set_env("LPTSEND_UNIT", "25us")
                                               .set_env("LPTSEND_TRACE", trace.path()));
  EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
  const std::string vcd = read_file(trace.path()).value_or("");
  const std::size_t at = vcd.find("delay unit ");
  ASSERT_NE(at, std::string::npos) << vcd.substr(0, 400);
  EXPECT_GE(std::stod(vcd.substr(at + 11)), 25.0) << vcd.substr(at, 60);
}

TEST(LptsendProgram, InputRedirectedOnATerminalEndsTheReportWithoutWaiting) {
  PtySession session(lptsend("nonsense", {"DATA.BIN"}),
                     TerminalOptions().with_input(InputSource::DevNull));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(5)));
  EXPECT_EQ(session.row(1), kStarting) << session.describe();
  EXPECT_TRUE(session.screen().shows(kHitAnyKey));
}

}  // namespace
}  // namespace lpt::pty

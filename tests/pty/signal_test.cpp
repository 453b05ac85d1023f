// build/lptsend ended by SIGINT, SIGTERM and SIGHUP in every phase of a run,
// killed by the faults' signals in the transfer,
// and stopped with Ctrl+Z and continued with fg, on a pseudo-terminal
// against the simulated device with its save file and the signal trace.

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/vcd_reader.h"
#include "pty/pty_session.h"
#include "pty/upload_run_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {
namespace {

/// A moment of the run and how the test gets there.
struct Phase {
  std::string name;
  /// Simulated device options; "missing-dir" makes the save file unusable,
  /// so the run goes to the error report at its first port access.
  std::string options;
  /// Waits until the run is in the phase.
  std::function<::testing::AssertionResult(PtySession&)> reach;
  /// True when the device is linked by then: the save file may hold bytes.
  bool linked;
};

void PrintTo(const Phase& phase, std::ostream* out) { *out << phase.name; }

::testing::AssertionResult row_shows(PtySession& session, int row, const std::string& text) {
  return session.wait_for_row(row, text, kRunTimeout);
}

std::vector<Phase> phases() {
  return {
      // The window is 0.2 s from the line on; a signal acted on after it.
      {"Calibration", "", [](PtySession& s) { return row_shows(s, 2, "Calculating Bogus IPS..."); },
       false},
      // A silent device: eight attempts, each mostly its pause.
      {"AttemptPause", "line=silent",
       [](PtySession& s) {
         return s.wait_until(
             [](const VirtualScreen& screen) { return screen.row(4).ends_with("[.       ]"); },
             "the first attempt", kRunTimeout);
       },
       false},
      {"InitialWait", "", [](PtySession& s) { return row_shows(s, 5, kLinked); }, true},
      {"Transfer", "", [](PtySession& s) { return row_shows(s, 7, "Uploading file..."); }, true},
      {"ProgressPause", "", [](PtySession& s) { return wait_for_progress(s); }, true},
      {"KeyWaitAfterAFailedLink", "line=silent",
       [](PtySession& s) { return row_shows(s, 5, kLinkFailed); }, false},
      {"KeyWaitOfTheErrorReport", "missing-dir",
       [](PtySession& s) { return s.wait_for_text(kHitAnyKey, kRunTimeout); }, false},
  };
}

/// The port setting for `phase` in `dir`, with the save file.
std::string port_for(const Phase& phase, const UploadDirectory& dir) {
  if (phase.options == "missing-dir") return "sim:save=" + dir.file("missing/received.bin");
  return "sim:" + (phase.options.empty() ? "" : phase.options + ",") + "save=" + dir.save_path();
}

/// True when the screen and the terminal's output modes are as a shell
/// wants them: cursor shown, plain attributes, autowrap on over the whole
/// width and scrolling over the whole height.
::testing::AssertionResult screen_left_sensible(PtySession& session) {
  if (!session.screen().cursor_visible()) return ::testing::AssertionFailure() << "cursor hidden";
  if (!session.screen().pen_is_plain())
    return ::testing::AssertionFailure() << "attributes left set";
  session.write_to_screen("\x1b[20;1H" + std::string(90, 'w'));
  if (session.row(21) != std::string(10, 'w')) {
    return ::testing::AssertionFailure() << "autowrap left off\n" << session.describe();
  }
  session.write_to_screen("\x1b[24;1Hbottom\r\n");
  if (session.row(23) != "bottom") {
    return ::testing::AssertionFailure() << "scrolling region left set\n" << session.describe();
  }
  return ::testing::AssertionSuccess();
}

/// The last value the trace gives the clock; -1 when it never changed.
int last_clock_level(const testing::VcdDump& dump) {
  const std::vector<int> levels = dump.values("clock");
  return levels.empty() ? -1 : levels.back();
}

class SignalInPhase : public ::testing::TestWithParam<std::tuple<Phase, int>> {};

TEST_P(SignalInPhase, EndsWith128PlusNAndLeavesTerminalSaveFileAndLinesRight) {
  const auto& [phase, signal_number] = GetParam();
  const UploadDirectory dir;
  const std::string data = pattern_bytes(16384);
  dir.write("DATA.BIN", data);
  const std::string trace = dir.file("trace.vcd");
  PtySession session(lptsend(port_for(phase, dir), {"DATA.BIN"})
                         .in_directory(dir.path())
                         .set_env("LPTSEND_TRACE", trace));
  ASSERT_TRUE(phase.reach(session));
  session.signal(signal_number);
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(128 + signal_number), kRunTimeout));

  ASSERT_TRUE(session.modes_after());
  EXPECT_EQ(describe_differences(session.modes_before(), *session.modes_after()), "");
  EXPECT_FALSE(session.screen().shows("100% completed!")) << session.describe();

  const std::optional<std::string> received = dir.received();
  if (phase.options == "missing-dir") {
    EXPECT_FALSE(received) << "no save file could be made";
    EXPECT_FALSE(read_file(trace)) << "the port never opened: no trace";
  } else {
    ASSERT_TRUE(received) << "the save file was not written";
    const std::string sent = data + '\0';
    if (!phase.linked) {
      EXPECT_EQ(received->size(), 0u) << "bytes saved before the link";
    }
    EXPECT_EQ(sent.compare(0, received->size(), *received), 0)
        << received->size() << " bytes saved, not a beginning of the file";
    const testing::VcdDump dump = testing::read_vcd(trace);
    ASSERT_EQ(dump.problem, "");
    EXPECT_EQ(last_clock_level(dump), 0) << "the trace does not end with the clock low";
  }
  EXPECT_TRUE(screen_left_sensible(session));
}

INSTANTIATE_TEST_SUITE_P(Phases, SignalInPhase,
                         ::testing::Combine(::testing::ValuesIn(phases()),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                                              SIGUSR1)),
                         [](const ::testing::TestParamInfo<SignalInPhase::ParamType>& param_info) {
                           return std::get<0>(param_info.param).name + "_" +
                                  sigabbrev_np(std::get<1>(param_info.param));
                         });

class FatalSignal : public ::testing::TestWithParam<int> {};

// The faults of the program (here sent from outside, as a real one would
// come) skip the orderly end but not the clean-up: the process is killed by
// the signal itself, after the last resort has set the lines low, restored
// the terminal and written out what the device received.
TEST_P(FatalSignal, KillsTheRunByItselfAfterTheLinesTerminalAndSaveFileAreSeenTo) {
  const int signal_number = GetParam();
  struct rlimit no_core {};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0) << "no core file from the child";
  const UploadDirectory dir;
  const std::string data = pattern_bytes(16384);
  dir.write("DATA.BIN", data);
  const std::string trace = dir.file("trace.vcd");
  PtySession session(lptsend("sim:save=" + dir.save_path(), {"DATA.BIN"})
                         .in_directory(dir.path())
                         .set_env("LPTSEND_TRACE", trace));
  ASSERT_TRUE(wait_for_progress(session));
  session.signal(signal_number);
  ASSERT_TRUE(session.exits_with(ProgramEnd::signaled(signal_number), kRunTimeout));

  ASSERT_TRUE(session.modes_after());
  EXPECT_EQ(describe_differences(session.modes_before(), *session.modes_after()), "");
  const std::optional<std::string> received = dir.received();
  ASSERT_TRUE(received) << "the save file was not written";
  // The first progress line comes after 256 bytes.
  EXPECT_GE(received->size(), 256u) << "the save file lost what was received";
  EXPECT_EQ(data.compare(0, received->size(), *received), 0)
      << received->size() << " bytes saved, not a beginning of the file";
  const testing::VcdDump dump = testing::read_vcd(trace);
  ASSERT_EQ(dump.problem, "");
  EXPECT_EQ(last_clock_level(dump), 0) << "the trace does not end with the clock low";
  const std::vector<int> data_out = dump.values("data_out");
  EXPECT_TRUE(data_out.empty() || data_out.back() == 0) << "data out left high";
  EXPECT_TRUE(screen_left_sensible(session));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(SIGABRT, SIGTRAP, SIGBUS, SIGSEGV, SIGFPE, SIGILL),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

TEST(TerminalGone, AHangUpEndsEveryWaitForAKey) {
  struct Case {
    const char* name;
    std::string options;  // "missing-dir": the error report's wait
    std::string waiting_text;
    bool sighup_ignored;  // as under nohup: only the end of input is left
    ProgramEnd end;
  };
  const std::vector<Case> cases = {
      {"failed link", "line=silent", kLinkFailed, false, ProgramEnd::exited(128 + SIGHUP)},
      {"failed link, SIGHUP ignored", "line=silent", kLinkFailed, true, ProgramEnd::exited(2)},
      {"error report", "missing-dir", kHitAnyKey, false, ProgramEnd::exited(128 + SIGHUP)},
      {"error report, SIGHUP ignored", "missing-dir", kHitAnyKey, true, ProgramEnd::exited(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UploadDirectory dir;
    dir.write("DATA.BIN", pattern_bytes(100));
    const Phase phase{c.name, c.options, nullptr, false};
    // The shell sets SIGHUP to be ignored and execs the program, which
    // keeps it ignored as nohup expects.
    const std::string script =
        c.sighup_ignored ? "trap '' HUP; exec \"$0\" \"$@\"" : "exec \"$0\" \"$@\"";
    ProgramSpec program("/bin/sh", {"-c", script, lptsend_path(), "DATA.BIN"});
    program.set_env("LPTSEND_PORT", port_for(phase, dir)).in_directory(dir.path());
    PtySession session(program);
    ASSERT_TRUE(session.wait_for_text(c.waiting_text, kRunTimeout));
    session.pump_for(Duration(200));
    ASSERT_FALSE(session.end()) << "did not wait for a key\n" << session.describe();
    session.hang_up();
    EXPECT_TRUE(session.exits_with(c.end, kRunTimeout));
  }
}

// Stop and continue need a job-control shell: a program that leads its own
// session on the terminal is an orphaned process group, whose stop the
// kernel discards. bash with `set -m` runs it as a foreground job and
// continues it with fg after a line is typed.

/// The children of `pid` (Linux /proc); empty when it has none or the
/// kernel does not list them.
std::vector<pid_t> children_of(pid_t pid) {
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  const std::optional<std::string> text = read_file(path);
  std::vector<pid_t> children;
  if (!text) return children;
  std::size_t start = 0;
  while (start < text->size()) {
    const std::size_t end = text->find(' ', start);
    const std::string word = text->substr(start, end - start);
    if (is_digits(word)) children.push_back(static_cast<pid_t>(std::stol(word)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return children;
}

/// Waits until the terminal's settings satisfy `wanted`.
bool wait_for_modes(PtySession& session, const std::function<bool(const TerminalModes&)>& wanted) {
  for (int tries = 0; tries < 200; ++tries) {
    if (wanted(session.modes_now())) return true;
    session.pump_for(Duration(25));
  }
  return false;
}

TEST(SignalStop, CtrlZAndFgGiveTheTerminalBackAndTakeItAgainAndTheUploadCompletes) {
  struct Case {
    const char* name;
    int stop_signal;          // sent to the program; 0: Ctrl+Z typed
    bool program_gives_back;  // SIGSTOP cannot be caught: the modes stay the program's
  };
  const std::vector<Case> cases = {
      {"Ctrl+Z typed", 0, true},
      {"SIGTSTP sent", SIGTSTP, true},
      {"SIGSTOP from outside", SIGSTOP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UploadDirectory dir;
    const std::string data = pattern_bytes(8192);
    dir.write("DATA.BIN", data);
    const std::string script = "set -m; \"$0\" \"$@\"; echo \"STOPPED $?\"; read -r line; fg";
    ProgramSpec shell("/bin/bash", {"-c", script, lptsend_path(), "DATA.BIN"});
    shell.set_env("LPTSEND_PORT", "sim:save=" + dir.save_path()).in_directory(dir.path());
    PtySession session(shell);
    ASSERT_TRUE(wait_for_progress(session));
    ASSERT_FALSE(session.modes_now().canonical()) << "the program's keyboard mode";
    // Only row 8 (the percentage) and row 9 (the last line) change from here.
    const std::vector<std::string> before = session.screen().all_rows();
    ASSERT_EQ(before.size(), 24u);
    const auto shows_the_rows_before = [&](const VirtualScreen& screen) {
      const std::vector<std::string> rows = screen.all_rows();
      for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index == 7) {
          if (!rows[7].ends_with("% completed...") && rows[7] != " 100% completed!") return false;
        } else if (rows[index] != before[index] && !(index == 8 && rows[8] == kReturning)) {
          return false;
        }
      }
      return rows.size() == before.size();
    };

    if (c.stop_signal == 0) {
      session.send("\x1a");
    } else {
      const std::vector<pid_t> program = children_of(session.pid());
      if (program.size() != 1) GTEST_SKIP() << "the program's pid cannot be found in /proc";
      ASSERT_EQ(kill(program[0], c.stop_signal), 0);
    }
    ASSERT_TRUE(session.wait_for_text("STOPPED 14", kRunTimeout)) << session.describe();
    if (c.program_gives_back) {
      EXPECT_EQ(describe_differences(session.modes_before(), session.modes_now()), "")
          << "while stopped";
      EXPECT_TRUE(session.screen().cursor_visible());
    }
    const std::optional<std::string> at_stop = dir.received();
    ASSERT_TRUE(at_stop);

    EXPECT_FALSE(shows_the_rows_before(session.screen())) << "the shell wrote nothing";

    session.send("\n");  // fg
    EXPECT_TRUE(wait_for_modes(session, [](const TerminalModes& m) { return !m.canonical(); }))
        << "the keyboard's mode is not back after fg";
    // The screen is drawn again: the shell's lines ("Stopped", "STOPPED",
    // the command fg echoes) are gone, and stay gone to the end.
    EXPECT_TRUE(session.wait_until(shows_the_rows_before, "the rows before the stop", kRunTimeout));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
    std::vector<std::string> completed = before;
    completed[7] = " 100% completed!";
    completed[8] = kReturning;
    EXPECT_EQ(session.screen().all_rows(), completed) << session.describe();
    EXPECT_EQ(dir.received(), data + '\0') << "the save file lost bytes at the stop";
    ASSERT_TRUE(session.modes_after());
    // After a SIGSTOP the shell took the stopped program's modes for its own
    // and puts those back when the job ends: nothing the program can change.
    if (c.program_gives_back) {
      EXPECT_EQ(describe_differences(session.modes_before(), *session.modes_after()), "");
    }
    EXPECT_TRUE(screen_left_sensible(session));
  }
}

}  // namespace
}  // namespace lpt::pty

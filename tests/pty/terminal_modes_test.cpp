// The terminal's settings while the console and keyboard run and after
// every way a run ends: the shell must get its terminal back as it was.

#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"

namespace lpt::pty {
namespace {

struct RunEnd {
  std::string name;
  std::vector<std::string> script;  // shows READY, then waits or polls
  std::function<void(PtySession&)> end_it;
  ProgramEnd expected;
};

std::vector<RunEnd> ways_a_run_ends() {
  const std::vector<std::string> waiting = {"clear", "lines", "3", "line", "READY", "wait"};
  const std::vector<std::string> polling = {"clear", "lines", "3",    "line",
                                            "READY", "poll",  "10000"};
  auto key = [](PtySession& session) { session.send("k"); };
  auto ctrl_c = [](PtySession& session) { session.send("\x03"); };
  auto signal = [](int number) {
    return [number](PtySession& session) { session.signal(number); };
  };
  return {
      {"a key ends the wait", waiting, key, ProgramEnd::exited(0)},
      {"SIGINT while waiting", waiting, signal(SIGINT), ProgramEnd::exited(128 + SIGINT)},
      {"SIGTERM while waiting", waiting, signal(SIGTERM), ProgramEnd::exited(128 + SIGTERM)},
      {"SIGHUP while waiting", waiting, signal(SIGHUP), ProgramEnd::exited(128 + SIGHUP)},
      {"Ctrl+C while waiting", waiting, ctrl_c, ProgramEnd::exited(128 + SIGINT)},
      {"SIGINT while polling", polling, signal(SIGINT), ProgramEnd::exited(128 + SIGINT)},
      {"Ctrl+C while polling", polling, ctrl_c, ProgramEnd::exited(128 + SIGINT)},
  };
}

TEST(TerminalModes, KeyboardModeWhileRunningWithCtrlCStillASignal) {
  PtySession session(console_driver({"line", "READY", "wait"}));
  ASSERT_TRUE(session.wait_for_row(1, "READY"));
  EXPECT_TRUE(session.modes_before().canonical());
  EXPECT_TRUE(session.modes_before().echoes());
  const TerminalModes running = session.modes_now();
  EXPECT_FALSE(running.canonical());
  EXPECT_FALSE(running.echoes());
  EXPECT_TRUE(running.signals_enabled());
  EXPECT_EQ(running.settings.c_cc[VMIN], 1);
  EXPECT_EQ(running.settings.c_cc[VTIME], 0);
  session.send("k");
  EXPECT_TRUE(session.exits_with(ProgramEnd::exited(0)));
}

TEST(TerminalModes, SettingsAfterTheRunEqualThoseBeforeItHoweverItEnds) {
  for (const RunEnd& way : ways_a_run_ends()) {
    SCOPED_TRACE(way.name);
    PtySession session(console_driver(way.script));
    ASSERT_TRUE(session.wait_for_row(4, "READY"));
    ASSERT_FALSE(session.modes_now().canonical()) << "the keyboard's mode was never set";
    way.end_it(session);
    ASSERT_TRUE(session.exits_with(way.expected));
    ASSERT_TRUE(session.modes_after());
    EXPECT_EQ(describe_differences(session.modes_before(), *session.modes_after()), "");
  }
}

TEST(TerminalModes, OutputModesAreGivenBackHoweverTheRunEnds) {
  // A terminal larger in both directions than the program's 80 x 24, and one
  // narrower: what the shell writes afterwards must wrap and scroll over the
  // whole terminal again, with the cursor shown.
  for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{30, 60}}) {
    for (const RunEnd& way : ways_a_run_ends()) {
      SCOPED_TRACE(way.name + " on " + std::to_string(rows) + "x" + std::to_string(columns));
      PtySession session(console_driver(way.script), TerminalOptions().with_size(rows, columns));
      ASSERT_TRUE(session.wait_for_row(4, "READY"));
      way.end_it(session);
      ASSERT_TRUE(session.exits_with(way.expected));
      EXPECT_TRUE(session.screen().cursor_visible());
      EXPECT_TRUE(session.screen().pen_is_plain());

      session.write_to_screen("\x1b[10;1H" +
                              std::string(static_cast<std::size_t>(columns) + 10, 'w'));
      EXPECT_EQ(session.row(11), std::string(10, 'w')) << "autowrap\n" << session.describe();
      session.write_to_screen("\x1b[" + std::to_string(rows) + ";1Hbottom\r\n");
      EXPECT_EQ(session.row(rows - 1), "bottom") << "scrolling\n" << session.describe();
    }
  }
}

}  // namespace
}  // namespace lpt::pty

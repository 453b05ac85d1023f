// The terminal console around a stop: what it writes before the process
// stops, the whole screen drawn again when it goes on, and the prepared
// bytes of the last resort.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/terminal_console_fixture.h"
#include "platform/linux/signals/emergency.h"
#include "pty/virtual_screen.h"

namespace lpt {
namespace {

using testing::readable;
using testing::TerminalConsoleTest;

TEST_F(TerminalConsoleTest, AfterAStopTheResumeDrawsTheWholeScreenAgain) {
  const struct {
    const char* terminal;
    int rows;
    int columns;
  } cases[] = {
      {"xterm", 24, 80},
      {"xterm", 30, 100},  // the shell's lines below row 24 go as well
      {"xterm", 24, 40},
      {"ansi", 30, 80},  // no scroll region: rows deleted and inserted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + std::to_string(c.rows) + "x" +
                 std::to_string(c.columns));
    new_record(c.rows);
    record.columns = c.columns;
    start(c.terminal);
    pty::VirtualScreen screen(c.rows, c.columns);
    pty::VirtualScreen undisturbed(c.rows, c.columns);
    const auto show = [&](const std::string& bytes) {
      screen.feed(bytes);
      undisturbed.feed(bytes);
    };
    console->clear_screen();
    // More lines than the text area holds: the kept cells scroll with it.
    for (int line = 1; line <= 30; ++line) console->print_line("Line " + std::to_string(line));
    // A UTF-8 character on column 80, and one that wraps whole to the next
    // row, on rows the scroll left blank.
    console->print_line(std::string(79, 'u') + "\xC3\xA9tail");
    console->print_line(std::string(80, 'v') + "\xC3\xA9");
    console->print_line("Opening file '\x1B[2J\xFE'");
    console->locate(5, 10);
    console->print_text("mid");
    show(raw_taken());
    const std::vector<std::string> before = screen.all_rows();
    const pty::ScreenPosition cursor_before = screen.cursor();

    // Stopped: the modes go back, the shell writes and scrolls.
    console->restore_from_signal();
    screen.feed(raw_signal_bytes());
    screen.feed("\r\n[1]+  Stopped                 lptsend DATA.BIN\r\n");
    for (int line = 0; line < 30; ++line) screen.feed("$ \r\n");
    screen.feed("$ fg\r\nlptsend DATA.BIN\r\n");
    ASSERT_NE(screen.all_rows(), before);

    console->resume_after_stop();
    EXPECT_EQ(taken(), "") << "written through write_from_signal only";
    screen.feed(raw_signal_bytes());
    EXPECT_EQ(screen.all_rows(), before) << screen.dump();
    EXPECT_EQ(screen.cursor(), cursor_before);

    // The console knows where the terminal's cursor is after the repaint.
    console->print_line("after");
    console->print_text(std::string(90, 'z'));
    console->locate(24, 1);
    console->print_line("scrolled");
    show(raw_taken());
    EXPECT_EQ(screen.all_rows(), undisturbed.all_rows()) << screen.dump();
    EXPECT_EQ(screen.cursor(), undisturbed.cursor());
    console.reset();
  }
}

TEST_F(TerminalConsoleTest, ARepaintWaitsForTheConsolesOwnWriteAndIsMadeAgainWhenNotTaken) {
  start();
  console->clear_screen();
  console->print_line("first");
  taken();
  // Stopped and continued at a check point inside the console's write: the
  // stop cannot wait, the repaint follows that write's bytes.
  record.inside_next_write = [&] {
    console->restore_from_signal();
    console->resume_after_stop();
  };
  const std::size_t writes = record.writes.size();
  console->print_line("second");
  EXPECT_EQ(signal_bytes(), "^[[?7h^[[1;24r^[[2;1H") << "the stop action only";
  ASSERT_EQ(record.writes.size(), writes + 2);
  EXPECT_EQ(readable(record.writes[writes]), "second^[[3;1H") << "the write under way, whole";
  EXPECT_EQ(taken(), "second^[[3;1H^[[?7l^[[1;24r^[[H^[[2Jfirst^[[2;1Hsecond^[[3;1H");

  // A terminal that takes nothing (stopped with Ctrl+S): the repaint is made
  // again after the next call's bytes, which address the cursor afresh.
  record.refuse_signal_writes = true;
  console->resume_after_stop();
  record.refuse_signal_writes = false;
  console->print_text("z");
  EXPECT_EQ(taken(), "^[[3;1Hz^[[?7l^[[1;24r^[[H^[[2Jfirst^[[2;1Hsecond^[[3;1Hz");

  // A write that ends the run leaves its repaint to the destructor, before
  // the modes go back.
  record.inside_next_write = [&] {
    console->resume_after_stop();
    throw std::runtime_error("the run ends here");
  };
  EXPECT_THROW(console->print_text("!"), std::runtime_error);
  taken();
  console.reset();
  EXPECT_EQ(taken(), "^[[?7l^[[1;24r^[[H^[[2Jfirst^[[2;1Hsecond^[[3;1Hz!^[[?7h^[[1;24r^[[4;1H");
}

TEST_F(TerminalConsoleTest, ARepaintShowsEachCellAsItWasDrawn) {
  // A UTF-8 lead byte that ends one text and a continuation byte that starts
  // the next are two cells, each its code page 437 glyph; drawn again after
  // a stop they stay two, not one U+00E4 that would pull the row left.
  start();
  console->clear_screen();
  console->print_text("x\xC3");
  console->print_text("\xA4y");
  EXPECT_EQ(taken(), "^[[?7l^[[1;24r^[[H^[[2Jx\u251C\u00F1y");
  console->restore_from_signal();
  signal_bytes();
  console->resume_after_stop();
  EXPECT_EQ(signal_bytes(), "^[[?7l^[[1;24r^[[H^[[2Jx\u251C\u00F1y");
}

TEST_F(TerminalConsoleTest, SignalActionsWritePreparedBytes) {
  start();
  console->clear_screen();
  console->print_line("x");
  console->restore_from_signal();
  EXPECT_EQ(signal_bytes(), "^[[?7h^[[1;24r^[[2;1H");

  console->resume_after_stop();
  EXPECT_EQ(signal_bytes(), "^[[?7l^[[1;24r^[[H^[[2Jx^[[2;1H")
      << "the modes, then the screen drawn again and the cursor where the model has it";
  taken();
  console->print_text("y");
  EXPECT_EQ(taken(), "y");

  record.rows = 40;
  console->print_line("");
  console->restore_from_signal();
  EXPECT_EQ(signal_bytes(), "^[[?7h^[[1;40r^[[3;1H") << "a resized terminal is followed";

  // The console's action is registered for the signal handlers, and gone
  // with the console.
  run_emergency_actions();
  EXPECT_EQ(signal_bytes(), "^[[?7h^[[1;40r^[[3;1H");
  console.reset();
  run_emergency_actions();
  EXPECT_EQ(signal_bytes(), "");
}

}  // namespace
}  // namespace lpt

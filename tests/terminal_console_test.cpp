#include "platform/linux/terminal_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/recording_output.h"
#include "platform/linux/emergency.h"
#include "pty/virtual_screen.h"

namespace lpt {
namespace {

/// ESC as ^[, LF as ^J, CR as ^M; everything else as it is.
std::string readable(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    if (byte == '\x1B') {
      shown += "^[";
    } else if (byte == '\n') {
      shown += "^J";
    } else if (byte == '\r') {
      shown += "^M";
    } else {
      shown += byte;
    }
  }
  return shown;
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void start(const char* terminal = "xterm", TextEncoding encoding = TextEncoding::Utf8) {
    auto capabilities = load_terminal_capabilities(terminal, -1);
    ASSERT_TRUE(capabilities.has_value()) << "no terminfo entry for " << terminal;
    console = std::make_unique<TerminalConsole>(std::move(*capabilities),
                                                std::make_unique<testing::RecordingOutput>(record),
                                                encoding);
  }
  /// The bytes written since the last call, readable.
  std::string taken() {
    const std::string all = record.all_writes();
    const std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return readable(fresh);
  }
  /// Starts the record afresh, for a terminal of `rows` rows.
  void new_record(int rows = 24) {
    record = {};
    record.rows = rows;
    seen_ = 0;
  }
  std::string signal_bytes() { return readable(raw_signal_bytes()); }
  /// The bytes written since the last call, as they are.
  std::string raw_taken() {
    const std::string all = record.all_writes();
    const std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  std::string raw_signal_bytes() {
    std::string bytes = std::move(record.signal_bytes);
    record.signal_bytes.clear();
    return bytes;
  }

  testing::OutputRecord record;
  std::unique_ptr<TerminalConsole> console;

 private:
  std::size_t seen_ = 0;
};

TEST_F(TerminalConsoleTest, ModesChangeAtTheFirstOutputAndAreRestoredAtTheEnd) {
  start();
  EXPECT_EQ(taken(), "") << "creating the console writes nothing";
  console->clear_screen();
  EXPECT_EQ(taken(), "^[[?7l^[[1;24r^[[H^[[2J");
  console->print_line("Hello");
  EXPECT_EQ(taken(), "Hello^[[2;1H") << "the cursor waits on the next row";
  console.reset();
  EXPECT_EQ(taken(), "^[[?7h^[[1;24r^[[2;1H") << "the prompt follows the last line";
}

TEST_F(TerminalConsoleTest, AConsoleThatWroteNothingLeavesTheTerminalAlone) {
  start();
  console->restore_from_signal();
  console->resume_after_stop();
  EXPECT_EQ(signal_bytes(), "");
  console.reset();
  EXPECT_EQ(taken(), "");
}

TEST_F(TerminalConsoleTest, CursorIsAddressedOnlyWhenItIsElsewhere) {
  start();
  console->clear_screen();
  taken();
  console->print_text("ab");
  EXPECT_EQ(taken(), "ab");
  console->print_text("cd");
  EXPECT_EQ(taken(), "cd");
  console->locate(8, 1);
  EXPECT_EQ(taken(), "^[[8;1H") << "locate shows the cursor where the text will go";
  console->locate(8, 1);
  EXPECT_EQ(taken(), "");
  console->print_text(" 5");
  EXPECT_EQ(taken(), " 5");
  EXPECT_EQ(console->cursor_column(), 3);
  console->locate(8, 1);
  EXPECT_EQ(taken(), "^[[8;1H");
}

TEST_F(TerminalConsoleTest, TextWrapsAtColumnEightyWhateverTheTerminal) {
  start();
  console->clear_screen();
  taken();
  console->print_text(std::string(85, 'a'));
  EXPECT_EQ(taken(), std::string(80, 'a') + "^[[2;1Haaaaa");
  // A text longer than the rest of the row starts on the next one.
  console->print_text(std::string(76, 'b'));
  EXPECT_EQ(taken(), "^[[3;1H" + std::string(76, 'b'));
  // Written up to column 80, the cursor stays behind the last character.
  console->locate(4, 79);
  taken();
  console->print_text("xy");
  EXPECT_EQ(taken(), "xy");
  EXPECT_EQ(console->cursor_column(), 81);
  console->print_text("z");
  EXPECT_EQ(taken(), "^[[5;1Hz");
}

TEST_F(TerminalConsoleTest, ALineEndOnRowTwentyFourScrollsTheTextArea) {
  const struct {
    const char* terminal;
    int rows;
    const char* start;   // clear_screen on a fresh console
    const char* scroll;  // print_line("last") on row 24
    const char* end;     // the destructor
  } cases[] = {
      {"xterm", 24, "^[[?7l^[[1;24r^[[H^[[2J", "last^[[1;24r^[[24;1H^J", "^[[?7h^[[1;24r^[[24;1H"},
      {"xterm", 30, "^[[?7l^[[1;24r^[[H^[[2J", "last^[[1;24r^[[24;1H^J", "^[[?7h^[[1;30r^[[24;1H"},
      // Shorter than the text area: no region, the whole terminal scrolls.
      {"xterm", 20, "^[[?7l^[[H^[[2J", "last^[[24;1H^J", "^[[?7h^[[1;20r^[[20;1H^J"},
      // No region: rows below 24 are kept by deleting row 1, inserting row 24.
      {"ansi", 30, "^[[H^[[J", "last^[[1;1H^[[M^[[24;1H^[[L", "^[[24;1H"},
      {"ansi", 24, "^[[H^[[J", "last^[[24;1H^J", "^[[24;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " with " + std::to_string(c.rows) + " rows");
    new_record(c.rows);
    start(c.terminal);
    console->clear_screen();
    EXPECT_EQ(taken(), c.start);
    console->locate(24, 1);
    taken();
    console->print_line("last");
    EXPECT_EQ(taken(), c.scroll);
    console.reset();
    EXPECT_EQ(taken(), c.end);
  }
}

TEST_F(TerminalConsoleTest, TheEndGoesToTheRowAfterTheLastLine) {
  const struct {
    const char* what;
    int rows;
    std::vector<std::string> texts;  // print_text each; "\n" for print_line("")
    const char* end;
  } cases[] = {
      {"a line end came last", 24, {"abc", "\n"}, "^[[?7h^[[1;24r^[[2;1H"},
      {"in the middle of a row", 24, {"abc"}, "^[[?7h^[[1;24r^[[2;1H"},
      {"in the middle of row 24", 24, {"\n", "\n", "\n", "@24", "abc"}, "^[[?7h^[[1;24r^[[24;1H^J"},
      {"in the middle of row 24, taller terminal", 30, {"@24", "abc"}, "^[[?7h^[[1;30r^[[25;1H"},
      {"after column 80", 24, {std::string(80, 'x')}, "^[[?7h^[[1;24r^[[2;1H"},
      {"located back up", 24, {"\n", "\n", "\n", "@2", "z"}, "^[[?7h^[[1;24r^[[3;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    new_record(c.rows);
    start();
    console->clear_screen();
    for (const std::string& text : c.texts) {
      if (text == "\n") {
        console->print_line("");
      } else if (text[0] == '@') {
        console->locate(std::stoi(text.substr(1)), 1);
      } else {
        console->print_text(text);
      }
    }
    taken();
    console.reset();
    EXPECT_EQ(taken(), c.end);
  }
}

TEST_F(TerminalConsoleTest, ANarrowTerminalShowsTheFirstColumnsOfEachRowCut) {
  // With autowrap off a terminal writes every character past its width over
  // its last column; the console leaves them out, the model is unchanged.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.BIN";
  const std::vector<std::string> model_rows = {
      "Opening file '" + name + "'", " \xFE Uplink established.", std::string(80, 'a'), "aaaaa",
      "", "", "", "", "", std::string(29, ' ') + "middle"};
  for (const int columns : {40, 1, 79, 80, 200}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    new_record();
    record.columns = columns;
    start();
    console->clear_screen();
    console->print_line(model_rows[0]);
    console->print_line(model_rows[1]);
    console->print_text(std::string(85, 'a'));
    console->locate(10, 30);
    console->print_text("middle");
    pty::VirtualScreen screen(24, columns);
    screen.feed(raw_taken());
    std::vector<std::string> expected(24);
    for (std::size_t row = 0; row < model_rows.size(); ++row) {
      std::string shown = screen_text(model_rows[row].substr(0, columns), TextEncoding::Utf8);
      shown.erase(shown.find_last_not_of(' ') + 1);
      expected[row] = shown;
    }
    EXPECT_EQ(screen.all_rows(), expected) << screen.dump();
    EXPECT_EQ(screen.cursor(), (pty::ScreenPosition{10, std::min(36, columns)}))
        << "past the width the cursor waits on the last column";
    EXPECT_EQ(console->cursor_column(), 36);
    console.reset();
    EXPECT_EQ(taken(), "^[[?7h^[[1;24r^[[11;1H");
  }

  // A UTF-8 character that starts on the last column goes out whole; the
  // width is asked at every call.
  new_record();
  record.columns = 40;
  start();
  console->clear_screen();
  taken();
  console->locate(1, 40);
  console->print_text("\xC3\xA4xyz");
  EXPECT_EQ(taken(), "^[[1;40H\xC3\xA4^[[1;40H");
  record.columns = 42;
  console->locate(2, 40);
  console->print_text("xyz");
  EXPECT_EQ(taken(), "^[[2;40Hxyz^[[2;42H");
}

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
    // Cut by the wrap, on rows the scroll left blank (a UTF-8 character
    // fills fewer cells of the terminal than of the model, and the repaint
    // shows the rest blank, not what was there before).
    console->print_line(std::string(79, 'u') + "\xC3\xA9tail");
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
  EXPECT_EQ(taken(),
            "^[[?7l^[[1;24r^[[H^[[2Jfirst^[[2;1Hsecond^[[3;1Hz!^[[?7h^[[1;24r^[[4;1H");
}

TEST_F(TerminalConsoleTest, NamesCannotReachTheTerminalRaw) {
  start();
  console->clear_screen();
  taken();
  console->print_text("\xFE name\x1B]0;t\x07\x1B[31m");
  EXPECT_EQ(taken(), "\u25A0 name\u2190]0;t\u2022\u2190[31m");
  // A UTF-8 character cut by the wrap is written whole before it.
  console->locate(2, 1);
  taken();
  console->print_text(std::string(79, 'a') + "\xC3\xA9");
  EXPECT_EQ(taken(), std::string(79, 'a') + "\xC3\xA9^[[3;2H") << "its second byte fills (3, 1)";
  console.reset();

  new_record();
  start("xterm", TextEncoding::EightBit);
  console->clear_screen();
  taken();
  console->print_text("\xFE name\x1B[31m\x9B");
  EXPECT_EQ(taken(), "\xFE name?[31m?");
}

TEST_F(TerminalConsoleTest, AfterAUtf8CharacterTheCursorIsAddressedAgain) {
  // A character of several bytes fills that many columns of the screen but
  // moves the terminal's cursor by one: the next text must not follow it.
  start();
  console->clear_screen();
  taken();
  console->print_text("D\xC3\xA4t\xC3\xA4 \xE2\x82\xAC");
  EXPECT_EQ(taken(), "D\xC3\xA4t\xC3\xA4 \xE2\x82\xAC^[[1;11H");
  EXPECT_EQ(console->cursor_column(), 11);
  console->print_text("!");
  EXPECT_EQ(taken(), "!");
  console->locate(1, 1);
  console->print_text("\xF0\x9D\x84\x9E");
  EXPECT_EQ(taken(), "^[[1;1H\xF0\x9D\x84\x9E^[[1;5H");
  console.reset();

  // 8-bit output shows every byte as one character: nothing to address.
  new_record();
  start("xterm", TextEncoding::EightBit);
  console->clear_screen();
  taken();
  console->print_text("D\xC3\xA4t");
  console->print_text("!");
  EXPECT_EQ(taken(), "D\xC3\xA4t!");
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

TEST_F(TerminalConsoleTest, AFailedWriteEndsTheOutput) {
  start();
  record.fail = true;
  console->clear_screen();
  record.fail = false;
  console->print_line("x");
  console.reset();
  EXPECT_EQ(taken(), "");
}

}  // namespace
}  // namespace lpt

// The terminal console over a recording output: the bytes it writes for
// the 80 x 24 text model on terminals of other sizes and kinds.

#include "platform/linux/terminal/terminal_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes/recording_output.h"
#include "fakes/terminal_console_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt {
namespace {

using testing::TerminalConsoleTest;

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
      // Taller, with neither: the whole terminal scrolls from its own bottom
      // row, and the cursor is put back on row 24.
      {"vt52", 30, "^[H^[J", "last^[Y= ^J^[Y7 ", "^[Y7 "},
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
  const std::vector<std::string> model_rows = {"Opening file '" + name + "'",
                                               " \xFE Uplink established.",
                                               std::string(80, 'a'),
                                               "aaaaa",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               std::string(29, ' ') + "middle"};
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
      std::string shown = screen_text(model_rows[row].substr(0, static_cast<std::size_t>(columns)),
                                      TextEncoding::Utf8);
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

TEST_F(TerminalConsoleTest, NamesCannotReachTheTerminalRaw) {
  start();
  console->clear_screen();
  taken();
  console->print_text("\xFE name\x1B]0;t\x07\x1B[31m");
  EXPECT_EQ(taken(), "\u25A0 name\u2190]0;t\u2022\u2190[31m");
  // A UTF-8 character is one cell: on column 80 it still fits the row, and
  // one more wraps as a whole.
  console->locate(2, 1);
  taken();
  console->print_text(std::string(79, 'a') + "\xC3\xA9");
  EXPECT_EQ(taken(), std::string(79, 'a') + "\xC3\xA9");
  console->locate(3, 1);
  taken();
  console->print_text(std::string(80, 'a') + "\xC3\xA9");
  EXPECT_EQ(taken(), std::string(80, 'a') + "^[[4;1H\xC3\xA9");
  console.reset();

  new_record();
  start("xterm", TextEncoding::EightBit);
  console->clear_screen();
  taken();
  console->print_text("\xFE name\x1B[31m\x9B");
  EXPECT_EQ(taken(), "\xFE name?[31m?");
}

TEST_F(TerminalConsoleTest, AUtf8CharacterFillsOneCellAsOnTheTerminal) {
  // A character of several bytes is one cell of the screen, as it is one
  // column of the terminal: the cursor follows it.
  start();
  console->clear_screen();
  taken();
  console->print_text("D\xC3\xA4t\xC3\xA4 \xE2\x82\xAC");
  EXPECT_EQ(taken(), "D\xC3\xA4t\xC3\xA4 \xE2\x82\xAC");
  EXPECT_EQ(console->cursor_column(), 7);
  console->print_text("!");
  EXPECT_EQ(taken(), "!");
  console->locate(1, 1);
  console->print_text("\xF0\x9D\x84\x9E");
  EXPECT_EQ(taken(), "^[[1;1H\xF0\x9D\x84\x9E");
  EXPECT_EQ(console->cursor_column(), 2);

  // A name of 65 such characters keeps the opening line to one row.
  console->locate(2, 1);
  taken();
  std::string name;
  for (int i = 0; i < 65; ++i) name += "\xC3\xA4";
  console->print_line("Opening file '" + name + "'");
  EXPECT_EQ(taken(), "Opening file '" + name + "'^[[3;1H") << "no wrap before column 80";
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

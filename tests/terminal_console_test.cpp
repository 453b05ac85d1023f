#include "platform/linux/terminal_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/recording_output.h"
#include "platform/linux/emergency.h"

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
  std::string signal_bytes() {
    std::string bytes = readable(record.signal_bytes);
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
  console->resume_from_signal();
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

  console->resume_from_signal();
  EXPECT_EQ(signal_bytes(), "^[[?7l^[[1;24r");
  taken();
  console->print_text("y");
  EXPECT_EQ(taken(), "^[[2;1Hy") << "after a resume the cursor is addressed again";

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

// The system console on a real pseudo-terminal, the screen read through
// libvterm: where text lands, wrapping, scrolling, glyphs, and names that
// must never act on the terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"

namespace lpt::pty {
namespace {

/// Runs the console driver on the script to its end (status 0).
::testing::AssertionResult run_to_end(PtySession& session) {
  return session.exits_with(ProgramEnd::exited(0));
}

/// The driver running `script`, then waiting for a key: the screen is read
/// as the script left it, since at its end the console moves a cursor that
/// is not at column 1 to a new line for the shell's prompt.
ProgramSpec holding(std::vector<std::string> script) {
  script.push_back("wait");
  return console_driver(std::move(script));
}

/// Ends a driver started with holding().
::testing::AssertionResult finish(PtySession& session) {
  session.send("k");
  return run_to_end(session);
}

/// `count` characters cycling through the digits, so a misplaced one shows.
std::string digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

/// "line 1" ... "line `count`", as the driver's `lines` writes them.
std::vector<std::string> numbered_lines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

TEST(TerminalConsole, ClearScreenBlanksEveryRowAndHomesTheCursor) {
  PtySession session(
      holding({"lines", "30", "locate", "20", "30", "text", "junk", "clear", "text", "Z"}));
  EXPECT_TRUE(session.wait_for_screen({"Z"}));
  EXPECT_TRUE(session.wait_for_cursor({1, 2}));
  EXPECT_TRUE(finish(session));
}

TEST(TerminalConsole, LocateMovesTheCursorOverWhatIsThere) {
  struct Case {
    int row, column;
    std::string text;
    std::string expected_row;
  };
  const std::vector<Case> cases = {
      {3, 3, "XY", "liXY 3"},
      {1, 1, "A", "Aine 1"},
      {10, 40, "mid", std::string(39, ' ') + "mid"},
      {24, 75, "end", std::string(74, ' ') + "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("locate " + std::to_string(c.row) + " " + std::to_string(c.column));
    PtySession session(holding({"clear", "lines", "5", "locate", std::to_string(c.row),
                                std::to_string(c.column), "text", c.text}));
    std::vector<std::string> expected = numbered_lines(1, 5);
    expected.resize(24);
    expected[static_cast<std::size_t>(c.row - 1)] = c.expected_row;
    EXPECT_TRUE(session.wait_for_screen(expected));
    EXPECT_TRUE(session.wait_for_cursor({c.row, c.column + static_cast<int>(c.text.size())}));
    EXPECT_TRUE(finish(session));
  }
}

TEST(TerminalConsole, TextWrapsAtColumn80WhateverTheTerminalsWidth) {
  struct Case {
    std::string name;
    std::vector<std::string> script;
    std::vector<std::string> rows;  // rows 1 on; the rest of the screen blank
  };
  const std::vector<Case> cases = {
      {"85 characters", {"text", digits(85)}, {digits(80), digits(5)}},
      {"a text longer than the rest of the row starts on the next",
       {"text", "ABC", "text", digits(79)},
       {"ABC", digits(79)}},
      {"a text that fits the rest of the row stays",
       {"text", "ABC", "text", digits(77)},
       {"ABC" + digits(77)}},
      {"a line ending at column 80 moves one row only",
       {"line", digits(80), "line", "next"},
       {digits(80), "next"}},
      {"two full rows, then more",
       {"text", digits(160), "text", "Z"},
       {digits(80), digits(80), "Z"}},
  };
  for (const int width : {80, 100}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " on " + std::to_string(width) + " columns");
      std::vector<std::string> script = {"clear"};
      script.insert(script.end(), c.script.begin(), c.script.end());
      PtySession session(holding(script), TerminalOptions().with_size(24, width));
      EXPECT_TRUE(session.wait_for_screen(c.rows));
      EXPECT_TRUE(finish(session));
    }
  }
}

TEST(TerminalConsole, RowsOneTo24ScrollTogetherWhenALineEndsOnRow24) {
  struct Case {
    int lines;
    int first_line_shown;  // "line N" on row 1, the last one on row 23
  };
  for (const int height : {24, 30}) {
    for (const Case& c : {Case{30, 8}, Case{24, 2}, Case{23, 1}}) {
      SCOPED_TRACE(std::to_string(c.lines) + " lines on " + std::to_string(height) + " rows");
      PtySession session(holding({"clear", "lines", std::to_string(c.lines)}),
                         TerminalOptions().with_size(height, 80));
      EXPECT_TRUE(session.wait_for_screen(numbered_lines(c.first_line_shown, c.lines)));
      EXPECT_TRUE(session.wait_for_cursor({24, 1}));
      EXPECT_TRUE(finish(session));
    }
  }
}

TEST(TerminalConsole, TextRunningPastColumn80OnRow24ScrollsUp) {
  PtySession session(holding({"clear", "lines", "3", "locate", "24", "1", "text", digits(85)}));
  std::vector<std::string> expected = {"line 2", "line 3"};
  expected.resize(24);
  expected[22] = digits(80);
  expected[23] = digits(5);
  EXPECT_TRUE(session.wait_for_screen(expected));
  EXPECT_TRUE(session.wait_for_cursor({24, 6}));
  EXPECT_TRUE(finish(session));
}

/// The code page 437 glyphs of the bytes the tests below use.
char32_t cp437(unsigned char byte) {
  switch (byte) {
    case 0x00: return U' ';
    case 0x01: return U'\u263A';
    case 0x07: return U'\u2022';
    case 0x08: return U'\u25D8';
    case 0x09: return U'\u25CB';
    case 0x0A: return U'\u25D9';
    case 0x0D: return U'\u266A';
    case 0x1B: return U'\u2190';
    case 0x7F: return U'\u2302';
    case 0x80: return U'\u00C7';
    case 0x9B: return U'\u00A2';
    case 0xB0: return U'\u2591';
    case 0xC2: return U'\u252C';
    case 0xC4: return U'\u2500';
    case 0xE1: return U'\u00DF';
    case 0xFE: return U'\u25A0';
    default: return byte < 0x80 ? static_cast<char32_t>(byte) : U'?';
  }
}

/// What a row shows for `bytes` when each byte is its own glyph.
std::string glyphs(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += utf8(cp437(static_cast<unsigned char>(c)));
  return text;
}

TEST(TerminalConsole, EachCodePage437ByteShowsItsGlyph) {
  const std::vector<unsigned char> bytes = {0xFE, 0x01, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B,
                                            0x7F, 0x80, 0x9B, 0xB0, 0xC4, 0xE1, 0x00};
  std::vector<std::string> script = {"clear"};
  for (const unsigned char byte : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "41%02x42", byte);
    script.insert(script.end(), {"line-hex", hex});
  }
  PtySession session(console_driver(script));
  ASSERT_TRUE(run_to_end(session));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SCOPED_TRACE("byte " + std::to_string(bytes[i]));
    EXPECT_EQ(session.code_point(row, 1), U'A') << session.describe();
    EXPECT_EQ(session.code_point(row, 2), cp437(bytes[i]));
    EXPECT_EQ(session.code_point(row, 3), U'B');
  }
}

TEST(TerminalConsole, ValidUtf8ShowsAsTypedOneCellACharacter) {
  // A name typed in UTF-8: é, €, and 𝄞 (four bytes); then U+009B, a C1
  // control in UTF-8 form, which must not pass.
  PtySession session(
      console_driver({"clear", "text", "[\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e]", "line", "", "text",
                      "[\xc2\x9b"
                      "31m]"}));
  ASSERT_TRUE(run_to_end(session));
  EXPECT_EQ(session.row(1), "[\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e]") << session.describe();
  EXPECT_EQ(session.code_point(1, 5), U']');
  EXPECT_EQ(session.row(2), std::string("[").append(glyphs("\xc2\x9b")).append("31m]"));
  EXPECT_TRUE(session.screen().pen_is_plain());
  EXPECT_FALSE(session.screen().first_styled_cell());
}

TEST(TerminalConsole, ControlBytesInANameShowAsGlyphsAndNeverAct) {
  const std::vector<std::string> hostile_names = {
      "\x1b]0;title\x07",
      "\x1b[31m",
      "\x1b[2J",
      "\x1b[H",
      "a\rb\nc\bd\te",
      "\x1b[?1049h",
      "\x9b"
      "2J",
      "\x1b"
      "c",
      "\x1bP+q\x1b\\",
  };
  for (const std::string& name : hostile_names) {
    SCOPED_TRACE("name " + escape_bytes(name));
    PtySession session(console_driver(
        {"clear", "lines", "3", "locate", "10", "1", "text", "File '" + name + "'", "text", "|"}));
    ASSERT_TRUE(run_to_end(session));
    // The "|" right behind: the cursor was not moved.
    EXPECT_EQ(session.row(10), "File '" + glyphs(name) + "'|") << session.describe();
    EXPECT_EQ(session.row(1), "line 1");  // not cleared
    EXPECT_EQ(session.row(3), "line 3");
    EXPECT_EQ(session.screen().title(), "");
    EXPECT_EQ(session.screen().bells(), 0);
    EXPECT_FALSE(session.screen().alternate_screen());
    EXPECT_TRUE(session.screen().pen_is_plain());
    EXPECT_FALSE(session.screen().first_styled_cell());
  }
}

TEST(TerminalConsole, TheScreenStaysAfterTheProgramWithTheCursorBelowTheLastLine) {
  PtySession session(console_driver({"clear", "lines", "3"}));
  ASSERT_TRUE(run_to_end(session));
  EXPECT_FALSE(session.screen().alternate_screen());
  EXPECT_EQ(session.row(1), "line 1") << session.describe();
  EXPECT_EQ(session.row(3), "line 3");
  EXPECT_EQ(session.cursor(), (ScreenPosition{4, 1}));
}

TEST(TerminalConsole, ATerminalSmallerThan80By24StillRunsToTheEnd) {
  for (const auto& [rows, columns] : {std::pair{24, 60}, std::pair{20, 80}, std::pair{10, 40}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    PtySession session(console_driver({"clear", "lines", "30", "locate", "24", "70", "text",
                                       "corner", "locate", "2", "1", "line", digits(85)}),
                       TerminalOptions().with_size(rows, columns));
    ASSERT_TRUE(run_to_end(session));
    const int shown = std::min(columns, 80);
    EXPECT_EQ(session.row(2).substr(0, static_cast<std::size_t>(shown)), digits(shown))
        << session.describe();
    EXPECT_EQ(session.modes_after(), session.modes_before());
  }
}

TEST(TerminalConsole, WithoutCursorAddressingTheConsoleWritesPlainLines) {
  for (const char* term : {"", "dumb"}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    ProgramSpec driver = console_driver({"line", "first", "clear", "locate", "5", "5", "text",
                                         "sec", "line", "ond", "line-hex", "fe"});
    if (*term) {
      driver.set_env("TERM", term);
    } else {
      driver.unset_env("TERM");
    }
    PtySession session(driver);
    ASSERT_TRUE(run_to_end(session));
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.describe();
    EXPECT_EQ(session.row(1), "first");
    EXPECT_EQ(session.row(2), "second");
    EXPECT_EQ(session.row(3), "\u25A0");
  }
}

}  // namespace
}  // namespace lpt::pty

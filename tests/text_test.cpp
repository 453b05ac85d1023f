#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_console.h"
#include "platform/console/text.h"
#include "upload/command_tail.h"

namespace lpt {
namespace {

TEST(LinesBrokenAtBlanks, BreaksBeforeTheRowIsFullAndNeverInsideAWord) {
  const std::string word79(79, 'w');
  const std::string word80(80, 'w');
  const std::string word85(85, 'w');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", {"short"}},
      {word80, {word80}},                                    // exactly a row: one line
      {word79.substr(1) + " x", {word79.substr(1) + " x"}},  // 80 with a blank: one line
      {word79 + " x", {word79, "x"}},                        // 81: the blank is the break
      {"There is no such port, or the ppdev module is not loaded: run 'modprobe ppdev' now",
       {"There is no such port, or the ppdev module is not loaded: run 'modprobe ppdev'", "now"}},
      {"a " + word85 + " b", {"a", word85, "b"}},  // too long for a row: its own line
      {word85, {word85}},
      {word85 + " tail", {word85, "tail"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_broken_at_blanks(c.text), c.lines) << c.text;
  }
}

TEST(NumberText, BlankOrMinusThenDigits) {
  EXPECT_EQ(number_text(0), " 0");
  EXPECT_EQ(number_text(37), " 37");
  EXPECT_EQ(number_text(-5), "-5");
  EXPECT_EQ(number_text(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(trim_right(" 37  "), " 37");
  EXPECT_EQ(trim_right("   "), "");
  EXPECT_EQ(repeat_char(3, '.'), "...");
  EXPECT_EQ(repeat_char(0, '.'), "");
}

TEST(NumberText, NumberLineEndsInBlank) {
  testing::FakeConsole console;
  print_number_line(console, 0);
  EXPECT_EQ(console.row(1).substr(0, 4), " 0  ");
  EXPECT_EQ(console.lines().back(), " 0 ");
  EXPECT_EQ(console.cursor_row(), 2);
}

TEST(CommandTail, JoinsDropsLeadingBlanksUpperCasesKeepsTrailing) {
  struct Case {
    std::vector<const char*> args;
    std::string tail;
  } cases[] = {
      {{"lptsend"}, ""},
      {{"lptsend", "data.bin"}, "DATA.BIN"},
      {{"lptsend", "  x.bin  "}, "X.BIN  "},
      {{"lptsend", "my", "file.bin"}, "MY FILE.BIN"},
      {{"lptsend", "", ""}, ""},
      {{"lptsend", "caf\xc3\xa9.bin"}, "CAF\xc3\xa9.BIN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_tail(static_cast<int>(c.args.size()), c.args.data()), c.tail);
  }
}

}  // namespace
}  // namespace lpt

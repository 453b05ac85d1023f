#include <gtest/gtest.h>

#include "fakes/fake_console.h"
#include "upload/command_tail.h"
#include "platform/console/text.h"

namespace lpt {
namespace {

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

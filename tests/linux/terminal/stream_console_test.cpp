/*
 * Drives a console that writes a plain stream and compares the exact bytes that reach a recording
 * output. Each test makes its console over the fixture's shared record, prints, then reads the
 * record back. The cursor exists only in the console's own count, which decides where an 80-column
 * row is broken.
 */
#include "platform/linux/terminal/stream_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/recording_output.h"

namespace lpt {
namespace {

class StreamConsoleTest : public ::testing::Test {
 protected:
  StreamConsole make(TextEncoding encoding = TextEncoding::Utf8) {
    return StreamConsole(std::make_unique<testing::RecordingOutput>(record), encoding);
  }
  // Outlives each test's local console, and is changed after the console is made to steer its
  // output.
  testing::OutputRecord record;
};

TEST_F(StreamConsoleTest, LinesEndInCrLfAndLongLinesStayWhole) {
  StreamConsole console = make();
  EXPECT_FALSE(console.is_interactive());
  console.print_line("Hello");
  console.print_line("");
  console.print_line(std::string(100, 'x'));
  EXPECT_EQ(record.all_writes(), "Hello\r\n\r\n" + std::string(100, 'x') + "\r\n");
}

TEST_F(StreamConsoleTest, ATextLongerThanTheRestOfTheRowStartsALine) {
  StreamConsole console = make();
  console.print_text(std::string(70, 'a'));
  // 70 + 20 passes column 80, so a line end goes out first and the 20 characters leave the cursor
  // at column 21.
  console.print_text(std::string(20, 'b'));
  EXPECT_EQ(record.all_writes(), std::string(70, 'a') + "\r\n" + std::string(20, 'b'));
  EXPECT_EQ(console.cursor_column(), 21);
}

TEST_F(StreamConsoleTest, ClearAndLocateWriteNothingButMoveTheCursor) {
  StreamConsole console = make();
  console.print_text("abc");
  console.clear_screen();
  EXPECT_EQ(console.cursor_column(), 1);
  console.locate(8, 75);
  EXPECT_EQ(console.cursor_column(), 75);
  console.print_text("12345678");  // longer than the 6 columns left
  EXPECT_EQ(record.all_writes(), "abc\r\n12345678");
  EXPECT_EQ(console.cursor_column(), 9);
}

TEST_F(StreamConsoleTest, EveryCallIsWrittenAtOnce) {
  StreamConsole console = make();
  console.print_text(" 5");
  console.print_line("% completed...");
  console.locate(4, 28);
  console.print_line("[.]");
  // Three entries for four calls: locate adds none, and a line's text and its CR LF share one
  // write.
  EXPECT_EQ(record.writes, (std::vector<std::string>{" 5", "% completed...\r\n", "[.]\r\n"}));
}

TEST_F(StreamConsoleTest, TextIsEncodedAsOnATerminal) {
  StreamConsole utf8 = make();
  utf8.print_line("\xFE x\x1B[2J\xC3\xA9");
  StreamConsole eight_bit = make(TextEncoding::EightBit);
  eight_bit.print_line("\xFE x\x1B[2J");
  EXPECT_EQ(record.all_writes(), "\u25A0 x\u2190[2J\xC3\xA9\r\n\xFE x?[2J\r\n");
}

TEST_F(StreamConsoleTest, AFailedWriteEndsTheOutput) {
  StreamConsole console = make();
  record.fail = true;
  console.print_line("lost");
  // Writing works again here, so an empty record shows that the console itself gave up after the
  // first failure.
  record.fail = false;
  console.print_line("also lost");
  EXPECT_TRUE(record.writes.empty());
}

}  // namespace
}  // namespace lpt

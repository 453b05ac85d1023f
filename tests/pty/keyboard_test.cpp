// The system keyboard on a real pseudo-terminal and on redirected input:
// keys in the order typed, type-ahead kept, ESC told from the sequences of
// the cursor and function keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/temporary_path.h"

namespace lpt::pty {
namespace {

/// The driver's "key .." lines, in order, from everything it wrote.
std::vector<std::string> key_lines(const PtySession& session) {
  std::vector<std::string> keys;
  for (const std::string& line : session.screen().transcript()) {
    if (line.starts_with("key ")) keys.push_back(line.substr(4));
  }
  return keys;
}

struct KeyCase {
  const char* sent;
  const char* codes;  // as the driver prints them
};

// What terminals send for each key, in both the normal and the application
// cursor mode, and the key the program gets.
const std::vector<KeyCase> kTerminalKeys = {
    {"\x1b[A", "00 48"},   {"\x1b[B", "00 50"},   {"\x1b[D", "00 4b"},   {"\x1b[C", "00 4d"},
    {"\x1bOA", "00 48"},   {"\x1bOB", "00 50"},   {"\x1bOD", "00 4b"},   {"\x1bOC", "00 4d"},
    {"\x1b[H", "00 47"},   {"\x1b[F", "00 4f"},   {"\x1bOH", "00 47"},   {"\x1bOF", "00 4f"},
    {"\x1b[1~", "00 47"},  {"\x1b[4~", "00 4f"},  {"\x1b[5~", "00 49"},  {"\x1b[6~", "00 51"},
    {"\x1b[2~", "00 52"},  {"\x1b[3~", "00 53"},  {"\x1bOP", "00 3b"},   {"\x1bOQ", "00 3c"},
    {"\x1bOR", "00 3d"},   {"\x1bOS", "00 3e"},   {"\x1b[15~", "00 3f"}, {"\x1b[17~", "00 40"},
    {"\x1b[18~", "00 41"}, {"\x1b[19~", "00 42"}, {"\x1b[20~", "00 43"}, {"\x1b[21~", "00 44"},
    {"\x1b[23~", "00 85"}, {"\x1b[24~", "00 86"}, {"a", "61"},           {"Z", "5a"},
    {" ", "20"},           {"\x7f", "7f"},        {"\t", "09"},
};

TEST(SystemKeyboard, TerminalKeySequencesGiveOneKeyEachInOrder) {
  constexpr std::size_t kPerRun = 10;  // the driver's lines stay on one screen
  for (std::size_t first = 0; first < kTerminalKeys.size(); first += kPerRun) {
    const std::size_t count = std::min(kPerRun, kTerminalKeys.size() - first);
    PtySession session(
        console_driver({"clear", "line", "READY", "keys", std::to_string(count), "5000"}));
    ASSERT_TRUE(session.wait_for_row(1, "READY"));
    std::string burst;
    std::vector<std::string> expected;
    for (std::size_t i = first; i < first + count; ++i) {
      burst += kTerminalKeys[i].sent;
      expected.push_back(kTerminalKeys[i].codes);
    }
    session.send(burst);  // as one read would see fast typing
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
    EXPECT_EQ(key_lines(session), expected) << "sent " << escape_bytes(burst) << "\n"
                                            << session.describe();
    EXPECT_TRUE(session.screen().shows("keys end"));
  }
}

TEST(SystemKeyboard, ALoneEscIsTheEscKeyAndAnArrowIsNot) {
  PtySession session(console_driver({"clear", "line", "READY", "keys", "3", "5000"}));
  ASSERT_TRUE(session.wait_for_row(1, "READY"));
  session.send("\x1b");
  ASSERT_TRUE(session.wait_for_row(2, "key 1b"));
  session.send("\x1b[A");
  ASSERT_TRUE(session.wait_for_row(3, "key 00 48"));
  session.send("\x1b");
  ASSERT_TRUE(session.wait_for_row(4, "key 1b"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(key_lines(session), (std::vector<std::string>{"1b", "00 48", "1b"}));
}

TEST(SystemKeyboard, AnUnknownSequenceIsOneExtendedKeyNeverEsc) {
  for (const char* sequence : {"\x1b[?1;2c", "\x1b[99~", "\x1b[1;5A", "\x1b[200~"}) {
    SCOPED_TRACE(escape_bytes(sequence));
    PtySession session(console_driver({"clear", "line", "READY", "keys", "2", "5000"}));
    ASSERT_TRUE(session.wait_for_row(1, "READY"));
    session.send(std::string(sequence) + "x");
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
    const std::vector<std::string> keys = key_lines(session);
    ASSERT_EQ(keys.size(), 2u) << session.describe();
    EXPECT_TRUE(keys[0].starts_with("00 ")) << keys[0];
    EXPECT_EQ(keys[1], "78");
  }
}

TEST(SystemKeyboard, KeysTypedBeforeTheProgramStartsAreKept) {
  PtySession session(console_driver({"clear", "keys", "4", "5000"}), TerminalOptions().held());
  session.send("ab\x1b[Ac");
  session.pump_for(std::chrono::milliseconds(50));  // still the shell's line mode
  session.release();
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(key_lines(session), (std::vector<std::string>{"61", "62", "00 48", "63"}))
      << session.describe();
}

TEST(SystemKeyboard, KeysTypedWhileTheProgramIsBusyAreKeptAndNotEchoed) {
  PtySession session(
      console_driver({"clear", "line", "READY", "sleep", "400", "keys", "7", "5000"}));
  ASSERT_TRUE(session.wait_for_row(1, "READY"));
  for (const char* key : {"h", "e", "\x1b[B", "l", "l", "\x1bOP", "o"}) session.send(key);
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(key_lines(session),
            (std::vector<std::string>{"68", "65", "00 50", "6c", "6c", "00 3b", "6f"}))
      << session.describe();
  EXPECT_EQ(session.output().find("he"), std::string::npos) << "echoed: " << session.describe();
  EXPECT_EQ(session.output().find("^["), std::string::npos) << "echoed: " << session.describe();
}

TEST(SystemKeyboard, RedirectedInputIsNeverReadTheKeysComeFromTheTerminal) {
  // As in `while read f; do lptsend "$f"; done < list.txt`: the list is the
  // shell's, and the person at the terminal types the keys.
  PtySession session(console_driver({"clear", "line", "READY", "keys", "2", "5000"}),
                     TerminalOptions().with_input(InputSource::Pipe));
  ASSERT_TRUE(session.wait_for_row(1, "READY"));
  session.send_input("\x1b[Bq\nnext.bin\n");
  session.send("\x1b[21~");
  session.send("\x1b");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(key_lines(session), (std::vector<std::string>{"00 44", "1b"})) << session.describe();
  EXPECT_TRUE(session.screen().shows("keys end"));
  EXPECT_EQ(session.modes_after(), session.modes_before());
}

TEST(SystemKeyboard, StandardInputAtItsEndStillWaitsForAKeyTypedOnTheTerminal) {
  PtySession session(console_driver({"clear", "line", "READY", "wait", "line", "DONE"}),
                     TerminalOptions().with_input(InputSource::DevNull));
  ASSERT_TRUE(session.wait_for_row(1, "READY"));
  session.pump_for(Duration(300));
  ASSERT_FALSE(session.end()) << "did not wait for the terminal\n" << session.describe();
  session.send("k");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(key_lines(session), (std::vector<std::string>{"6b"})) << session.describe();
  EXPECT_EQ(session.row(3), "DONE");
}

TEST(SystemKeyboard, WithNoTerminalToTypeOnEveryWaitEndsAtOnce) {
  // Standard output in a file and standard input a pipe that stays open with
  // bytes in it: no keyboard, and the pipe is not read.
  const TemporaryPath output("keyboard_output");
  PtySession session(
      console_driver({"wait", "wait", "line", "DONE"}),
      TerminalOptions().with_input(InputSource::Pipe).with_output_file(output.path()));
  session.send_input("abc");
  session.send("xyz");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(read_file(output.path()), "no key\r\nno key\r\nDONE\r\n");
}

}  // namespace
}  // namespace lpt::pty

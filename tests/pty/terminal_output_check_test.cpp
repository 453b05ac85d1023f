// The checks on a program's raw terminal output must turn down what they
// promise to, or every test that relies on them passes whatever comes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/pty_session.h"
#include "pty/terminal_output_check.h"

namespace lpt::pty {
namespace {

TEST(TerminalOutputCheck, ConsoleBytesAndPlainLinesAcceptAndRejectWhatTheyPromise) {
  struct Case {
    std::string output;
    OutputEncoding encoding;
    bool console_bytes;  // only_console_control_bytes
    bool plain_lines;    // plain_lines_only
  };
  constexpr OutputEncoding kUtf8 = OutputEncoding::Utf8;
  constexpr OutputEncoding kEightBit = OutputEncoding::EightBit;
  const std::vector<Case> cases = {
      {"text\n", kUtf8, true, true},
      {"text\r\nmore\r\n", kUtf8, true, true},
      {"\u25A0 block", kUtf8, true, true},
      {"\xfe block", kEightBit, true, true},
      // The console's own sequences, each on its own.
      {"\x1b[2;3H", kUtf8, true, false},
      {"\x1b[H", kUtf8, true, false},
      {"\x1b[2J", kUtf8, true, false},
      {"\x1b[1;24r", kUtf8, true, false},
      {"\x1b[?7l\x1b[?7h", kUtf8, true, false},
      {"\x1b[M\x1b[L", kUtf8, true, false},
      // A bare CR moves the cursor back over text: only plain lines may.
      {"100%\rdone", kUtf8, false, true},
      // Sequences the console never writes.
      {"\x1b]0;t\x07", kUtf8, false, false},  // OSC: the window title
      {"\x1b[31m", kUtf8, false, false},
      {"\x1b[2;3", kUtf8, false, false},
      {"\x1b"
       "c",
       kUtf8, false, false},
      // C1 controls, as UTF-8 and as single bytes.
      {"\xc2\x9b"
       "2J",
       kUtf8, false, false},
      {"\x9b"
       "2J",
       kEightBit, false, false},
      {"\x9b"
       "2J",
       kUtf8, false, false},
      // Other C0 controls and DEL.
      {"\x07", kUtf8, false, false},
      {"a\x08"
       "b",
       kUtf8, false, false},
      {"a\tb", kUtf8, false, false},
      {"\x7f", kUtf8, false, false},
      {std::string("a\0b", 3), kUtf8, false, false},
      // No well-formed UTF-8 character.
      {"\xfe", kUtf8, false, false},
      {"\xe2\x96", kUtf8, false, false},
      {"\x80", kUtf8, false, false},
      {"\xc0\xaf", kUtf8, false, false},
      {"\xed\xa0\x80", kUtf8, false, false},
      {"\xf4\x90\x80\x80", kUtf8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escape_bytes(c.output) + (c.encoding == kUtf8 ? " (UTF-8)" : " (8-bit)"));
    EXPECT_EQ(static_cast<bool>(only_console_control_bytes(c.output, c.encoding)), c.console_bytes);
    EXPECT_EQ(static_cast<bool>(plain_lines_only(c.output, c.encoding)), c.plain_lines);
  }
}

}  // namespace
}  // namespace lpt::pty

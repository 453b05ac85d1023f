#include "pty/terminal_output_check.h"

#include <regex>

#include "pty/pty_session.h"
#include "pty/utf8_character.h"

namespace lpt::pty {

namespace {

/// Length of the console sequence starting at `output[index]` (an ESC), or 0
/// when it is none of them.
std::size_t console_sequence_length(std::string_view output, std::size_t index) {
  static const std::regex kSequence(R"(\x1b\[(H|2J|\d+;\d+[Hr]|\?7[lh]|M|L))");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(output.begin() + static_cast<std::ptrdiff_t>(index), output.end(), match,
                         kSequence, std::regex_constants::match_continuous)) {
    return 0;
  }
  return static_cast<std::size_t>(match.length(0));
}

::testing::AssertionResult offending(std::string_view output, std::size_t index,
                                     std::string_view what) {
  const std::size_t from = index < 20 ? 0 : index - 20;
  return ::testing::AssertionFailure() << what << " at byte " << index << ": ..."
                                       << escape_bytes(output.substr(from, 40)) << "...";
}

::testing::AssertionResult scan(std::string_view output, OutputEncoding encoding,
                                bool sequences_allowed, bool carriage_return_allowed) {
  for (std::size_t i = 0; i < output.size();) {
    const unsigned char byte = static_cast<unsigned char>(output[i]);
    if (byte == '\x1b' && sequences_allowed) {
      const std::size_t length = console_sequence_length(output, i);
      if (length == 0) return offending(output, i, "an ESC that starts no console sequence");
      i += length;
    } else if (byte == '\n' || (byte == '\r' && carriage_return_allowed)) {
      ++i;
    } else if (byte == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
      i += 2;  // the terminal's output processing makes each LF a CR LF
    } else if (byte < 0x20 || byte == 0x7F) {
      return offending(output, i, "a control byte");
    } else if (byte < 0x80) {
      ++i;
    } else if (encoding == OutputEncoding::EightBit) {
      if (byte <= 0x9F) return offending(output, i, "a C1 control byte");
      ++i;
    } else {
      const std::size_t length = utf8_length(output, i);
      if (length == 0) return offending(output, i, "a byte that is no valid UTF-8 character");
      i += length;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult only_console_control_bytes(std::string_view output,
                                                      OutputEncoding encoding) {
  return scan(output, encoding, true, false);
}

::testing::AssertionResult plain_lines_only(std::string_view output, OutputEncoding encoding) {
  return scan(output, encoding, false, true);
}

}  // namespace lpt::pty

#include "pty/terminal_output_check.h"

#include <regex>

#include "pty/pty_session.h"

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

/// Length of the valid UTF-8 character at `output[index]` (a byte of 0x80
/// or more), or 0: overlong forms, surrogates, code points past U+10FFFF
/// and the C1 controls count as invalid.
std::size_t utf8_length(std::string_view output, std::size_t index) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(output[i]); };
  const unsigned char lead = byte(index);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (index + length > output.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(index + i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

::testing::AssertionResult offending(std::string_view output, std::size_t index,
                                     std::string_view what) {
  const std::size_t from = index < 20 ? 0 : index - 20;
  return ::testing::AssertionFailure()
         << what << " at byte " << index << ": ..." << escape_bytes(output.substr(from, 40))
         << "...";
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

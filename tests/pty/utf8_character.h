#pragma once
// Telling a well-formed UTF-8 character from anything else in the bytes a
// program wrote, for the checks on its output. Kept apart from the
// program's own code page 437 conversion, so a fault there cannot hide
// itself from the checks.

#include <cstddef>
#include <string_view>

namespace lpt::pty {

/// Length in bytes of the UTF-8 character at `bytes[at]`: 1 for a byte
/// below 0x80, 0 when the bytes there are no well-formed character (a stray
/// continuation byte, a cut sequence, an overlong form, a surrogate, a code
/// point past U+10FFFF) or are a C1 control (U+0080 to U+009F).
inline std::size_t utf8_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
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
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

}  // namespace lpt::pty

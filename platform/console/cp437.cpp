#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <functional>

namespace lpt {

namespace {

// Glyphs of the codes below 0x20 (the display forms of the control codes).
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Glyphs of 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char kControlStandIn = '?';

bool is_control(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); }

void append_utf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Every glyph of the table lies below U+10000.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

unsigned char byte_at(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

/// Length (2 to 4) of the valid UTF-8 character that starts at `index`, or 0
/// when none does. Overlong forms, surrogates, code points past U+10FFFF and
/// the C1 controls (U+0080 to U+009F) count as invalid.
std::size_t utf8_length_at(std::string_view text, std::size_t index) {
  const unsigned char lead = byte_at(text, index);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C2 80 to C2 9F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (index + length > text.size()) return 0;
  const unsigned char second = byte_at(text, index + 1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char next = byte_at(text, index + i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

}  // namespace

char32_t cp437_glyph(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte >= 0x80) return kHighGlyphs[byte - 0x80];
  return byte;
}

void append_screen_text(std::string_view text, TextEncoding encoding, std::string& out) {
  const std::size_t end = text.size();
  if (encoding == TextEncoding::EightBit) {
    for (std::size_t i = 0; i < end; ++i) {
      const unsigned char byte = byte_at(text, i);
      out += is_control(byte) ? kControlStandIn : static_cast<char>(byte);
    }
    return;
  }
  std::size_t i = 0;
  while (i < end) {
    const unsigned char byte = byte_at(text, i);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (const std::size_t length = utf8_length_at(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      append_utf8(cp437_glyph(byte), out);
      ++i;
    }
  }
}

std::string screen_text(std::string_view text, TextEncoding encoding) {
  std::string out;
  append_screen_text(text, encoding, out);
  return out;
}

std::size_t cell_length_at(std::string_view text, std::size_t index, TextEncoding encoding) {
  if (encoding == TextEncoding::EightBit) return 1;
  const std::size_t length = utf8_length_at(text, index);
  return length == 0 ? 1 : length;
}

std::size_t cell_count(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::EightBit) return text.size();
  std::size_t cells = 0;
  for (std::size_t i = 0; i < text.size(); i += cell_length_at(text, i, encoding)) ++cells;
  return cells;
}

std::size_t bytes_of_cells(std::string_view text, std::size_t cells, TextEncoding encoding) {
  if (encoding == TextEncoding::EightBit) return std::min(cells, text.size());
  std::size_t bytes = 0;
  for (; cells > 0 && bytes < text.size(); --cells) bytes += cell_length_at(text, bytes, encoding);
  return bytes;
}

}  // namespace lpt

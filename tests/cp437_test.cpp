#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lpt {
namespace {

using namespace std::string_literals;

/// `text` with every byte outside printable ASCII as \xNN, for messages.
std::string shown(std::string_view text) {
  std::string result;
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      result += static_cast<char>(byte);
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      result += code;
    }
  }
  return result;
}

struct Case {
  const char* what;
  std::string input;
  std::string utf8;
  std::string eight_bit;
};

TEST(ScreenText, EncodesEachKindOfByte) {
  const Case cases[] = {
      {"printable ASCII", "Az 09 ~!", "Az 09 ~!", "Az 09 ~!"},
      {"the block", "\xFE", "\u25A0", "\xFE"},
      {"smiley and NUL", "\x01"s + '\0', "\u263A ", "??"},
      {"tab, line feed, carriage return", "\t\n\r", "\u25CB\u25D9\u266A", "???"},
      {"a title sequence", "\x1B]0;x\x07", "\u2190]0;x\u2022", "?]0;x?"},
      {"a colour sequence", "\x1B[31m", "\u2190[31m", "?[31m"},
      {"DEL", "\x7F", "\u2302", "?"},
      {"lone high bytes", "\x80\x9B\xA0\xFF", "\u00C7\u00A2\u00E1\u00A0", "??\xA0\xFF"},
      {"e acute", "\xC3\xA9", "\u00E9", "\xC3\xA9"},
      {"a CJK character", "\xE4\xB8\xAD", "\u4E2D", "\xE4\xB8\xAD"},
      {"a four-byte character", "\xF0\x9F\x98\x80", "\U0001F600", "\xF0???"},
      {"no-break space is valid", "\xC2\xA0", "\u00A0", "\xC2\xA0"},
      {"C1 control CSI", "\xC2\x9B", "\u252C\u00A2", "\xC2?"},
      {"C1 control NEL", "\xC2\x85", "\u252C\u00E0", "\xC2?"},
      {"lone continuation", "\xA9", "\u2310", "\xA9"},
      {"lead at the end", "A\xC3", "A\u251C", "A\xC3"},
      {"lead before ASCII",
       "\xC3"
       "A",
       "\u251C"
       "A",
       "\xC3"
       "A"},
      {"overlong slash", "\xC0\xAF", "\u2514\u00BB", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\x80", "\u03B1\u00C7\u00C7", "\xE0??"},
      {"surrogate", "\xED\xA0\x80", "\u03C6\u00E1\u00C7", "\xED\xA0?"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\u2320\u00C9\u00C7\u00C7", "\xF4???"},
      {"cut three-byte character", "\xE4\xB8", "\u03A3\u2555", "\xE4\xB8"},
      {"block then e acute", "\xFE\xC3\xA9", "\u25A0\u00E9", "\xFE\xC3\xA9"},
      {"a lead that starts nothing, then e acute", "\xC3\xC3\xA9", "\u251C\u00E9", "\xC3\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(screen_text(c.input, TextEncoding::Utf8)), shown(c.utf8)) << c.what;
    EXPECT_EQ(shown(screen_text(c.input, TextEncoding::EightBit)), shown(c.eight_bit)) << c.what;
  }
}

/// True when `output` holds a C0 control, DEL or a UTF-8 encoded C1 control.
bool holds_control(std::string_view output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < output.size()) {
      const auto next = static_cast<unsigned char>(output[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

TEST(ScreenText, NoPairOfBytesEverGivesAControl) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string input{static_cast<char>(first), static_cast<char>(second)};
      const std::string utf8 = screen_text(input, TextEncoding::Utf8);
      ASSERT_FALSE(holds_control(utf8)) << shown(input) << " gave " << shown(utf8);
      for (const char character : screen_text(input, TextEncoding::EightBit)) {
        const auto byte = static_cast<unsigned char>(character);
        ASSERT_FALSE(byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) << shown(input);
      }
    }
  }
}

TEST(ScreenText, EveryCodeHasItsOwnGlyph) {
  std::set<char32_t> glyphs;
  for (int code = 1; code < 256; ++code)
    glyphs.insert(cp437_glyph(static_cast<unsigned char>(code)));
  EXPECT_EQ(glyphs.size(), 255u);
  EXPECT_EQ(cp437_glyph(0xFE), U'\u25A0');
  EXPECT_EQ(cp437_glyph(0x01), U'\u263A');
  EXPECT_EQ(cp437_glyph(0x7F), U'\u2302');
  EXPECT_EQ(cp437_glyph(0x80), U'\u00C7');
  EXPECT_EQ(cp437_glyph('A'), U'A');
}

}  // namespace
}  // namespace lpt

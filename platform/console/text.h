#pragma once
// Number and text helpers of the screen's line formats.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace lpt {

/// A blank (value 0 or more) or "-", then the decimal digits: " 37", "-5".
std::string number_text(std::int64_t value);
/// `text` without its trailing blanks (code 32).
std::string trim_right(std::string_view text);
/// `count` copies of `character`; "" for a count of 0 or less.
std::string repeat_char(int count, char character);
/// "0x" and `value` in upper-case hexadecimal, at least `digits` digits:
/// hex_text(0x378, 3) is "0x378", hex_text(8, 2) is "0x08".
std::string hex_text(std::uint32_t value, int digits = 1);
/// `text` broken into lines of at most `width` characters at blanks (the
/// blank at a break is dropped), for messages longer than a row. A word
/// longer than `width` gets a line of its own, which the screen then wraps
/// where it must. Blanks elsewhere are kept as they are.
std::vector<std::string> lines_broken_at_blanks(std::string_view text,
                                                std::size_t width = kScreenColumns);
/// print_text of number_text(value) and one blank, then a line end:
/// 0 gives " 0 ".
void print_number_line(Console& console, std::int64_t value);

/// The code page 437 glyph "■" (0xFE) as it stands in the screen's texts.
inline constexpr std::string_view kBlockGlyph = "\xFE";

}  // namespace lpt

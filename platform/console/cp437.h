#pragma once
// Screen text (code page 437 bytes) turned into what the output device shows.
//
// The program's own texts are ASCII and the block 0xFE; a file name inside a
// text arrives as the user typed it, usually UTF-8. Whatever a text holds, the
// output never carries a control byte: a name cannot move the cursor, set a
// window title or change colours.

#include <cstddef>
#include <string>
#include <string_view>

namespace lpt {

/// How the output device reads bytes, decided once from the locale.
enum class TextEncoding {
  /// UTF-8 locale. A valid multi-byte UTF-8 sequence (not a C1 control,
  /// U+0080 to U+009F) passes as it is, one character; every other byte is
  /// written as the UTF-8 form of its code page 437 glyph (0xFE gives U+25A0,
  /// 0x1B gives U+2190, 0x7F gives U+2302, 0x00 a blank).
  Utf8,
  /// Any other locale. Bytes pass as they are, except the control bytes
  /// (0x00 to 0x1F, 0x7F and 0x80 to 0x9F): each is written as '?'.
  EightBit,
};

/// The Unicode code point of the code page 437 glyph of `byte` (0x41 gives
/// 'A', 0xFE gives U+25A0, 0x01 gives U+263A, 0x00 gives a blank U+0020).
char32_t cp437_glyph(unsigned char byte);

/// Appends the output form of `text` to `out`. The screen model cuts texts
/// only between cells, so a piece is read alone: a UTF-8 character is never
/// split between two pieces.
void append_screen_text(std::string_view text, TextEncoding encoding, std::string& out);

/// The output form of the whole of `text`.
std::string screen_text(std::string_view text, TextEncoding encoding);

/// The bytes of the one screen cell that starts at `index` of `text`: a
/// whole valid UTF-8 character (not a C1 control) in Utf8, else one byte.
/// Requires index < text.size().
std::size_t cell_length_at(std::string_view text, std::size_t index, TextEncoding encoding);

/// The screen cells `text` fills: one per character the output device
/// shows for it (cell_length_at).
std::size_t cell_count(std::string_view text, TextEncoding encoding);

/// The bytes of the first `cells` cells of `text` (all of it when it has
/// fewer).
std::size_t bytes_of_cells(std::string_view text, std::size_t cells, TextEncoding encoding);

}  // namespace lpt

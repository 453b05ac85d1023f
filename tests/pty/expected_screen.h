#pragma once
// The screen a run should leave, built the way the program's 80 x 24 text
// model lays out its lines, for comparing with what a terminal shows.
//
// Each byte of a text takes one cell and shows its code page 437 glyph (the
// texts given here hold no valid multi-byte UTF-8). Rows that scroll off
// the top are kept, so a run longer than the screen compares whole.

#include <string>
#include <string_view>
#include <vector>

namespace lpt::pty {

class ExpectedScreen {
 public:
  static constexpr int kRows = 24;
  static constexpr int kColumns = 80;

  /// A blank screen whose first rows hold `rows` (as a terminal shows them:
  /// UTF-8, trailing blanks dropped) and the cursor at column 1 of the row
  /// below them.
  explicit ExpectedScreen(const std::vector<std::string>& rows = {});

  /// Written at the cursor; a text longer than the rest of the row starts on
  /// the next row unless the cursor is at column 1; past column 80 it goes on
  /// at column 1 of the next row.
  void print_text(std::string_view bytes);
  /// print_text, then column 1 of the next row (on row 24, rows 1 to 24
  /// scroll up one).
  void print_line(std::string_view bytes);
  void locate(int row, int column);

  /// The rows that scrolled off, then every row up to the last one that is
  /// not blank: what VirtualScreen::transcript() gives for the same screen.
  std::vector<std::string> transcript() const;

 private:
  void line_end();

  std::vector<std::string> scrolled_off_;
  /// [row][column]: the UTF-8 form of each cell, 0-based.
  std::vector<std::vector<std::string>> cells_;
  int row_ = 1;
  int column_ = 1;
};

/// The glyphs of `bytes` as a row shows them, one per byte.
std::string glyphs(std::string_view bytes);

}  // namespace lpt::pty

#pragma once
// The text of the 80 x 24 screen as the model filled it, kept so that a
// console can draw the whole screen again (after the shell wrote on it).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console/cp437.h"

namespace lpt {

/// Rows 1 to 24 of columns 1 to 80, each cell one character as the model
/// counts them (one code page 437 byte, or one whole UTF-8 character in
/// Utf8); a blank (' ') where nothing was written since the last clear.
class ScreenCells {
 public:
  explicit ScreenCells(TextEncoding encoding = TextEncoding::EightBit) : encoding_(encoding) {
    clear();
  }

  void clear() { cells_.fill(Cell{}); }

  /// Stores `cp437_run` from (row, column) on, a cell per character; what
  /// lies past column 80 (which the model never hands out) and a row outside
  /// 1 to 24 are left out.
  void put(int row, int column, std::string_view cp437_run) {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
    std::size_t at = index(row, column);
    const std::size_t end = index(row, 1) + kScreenColumns;
    for (std::size_t i = 0; i < cp437_run.size() && at < end; ++at) {
      const std::size_t length = cell_length_at(cp437_run, i, encoding_);
      Cell& cell = cells_[at];
      cell.size = static_cast<std::uint8_t>(length);
      cp437_run.copy(cell.bytes.data(), length, i);
      i += length;
    }
  }

  /// Appends the output form of row `row` (1 to 24) up to its last cell
  /// that is not a blank, at most `columns` cells, each cell written on its
  /// own: two cells never read as one character, as they might joined (a
  /// lone UTF-8 lead byte before a lone continuation byte). Returns the
  /// cells written.
  int append_row_glyphs(int row, int columns, std::string& out) const {
    int last = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = cells_[index(row, column)];
      if (cell.size != 1 || cell.bytes[0] != ' ') last = column;
    }
    const int shown = std::min(last, columns);
    for (int column = 1; column <= shown; ++column) {
      const Cell& cell = cells_[index(row, column)];
      append_screen_text(std::string_view(cell.bytes.data(), cell.size), encoding_, out);
    }
    return shown;
  }

  /// Rows 2 to 24 move up one; row 24 becomes blank.
  void scroll_up() {
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{});
  }

 private:
  struct Cell {
    std::array<char, 4> bytes{' '};
    std::uint8_t size = 1;
  };

  static std::size_t index(int row, int column) {
    const int cell = (row - 1) * kScreenColumns + (column - 1);
    return static_cast<std::size_t>(cell);
  }

  TextEncoding encoding_;
  std::array<Cell, std::size_t{kScreenRows} * kScreenColumns> cells_;
};

}  // namespace lpt

#pragma once
// The text of the 80 x 24 screen as the model filled it, kept so that a
// console can draw the whole screen again (after the shell wrote on it).

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/console.h"

namespace lpt {

/// Code page 437 bytes, one a cell, rows 1 to 24 of columns 1 to 80; a blank
/// (' ') where nothing was written since the last clear.
class ScreenCells {
 public:
  ScreenCells() { clear(); }

  void clear() { cells_.fill(' '); }

  /// Stores `cp437_run` from (row, column) on; the part past column 80 (which
  /// the model never hands out) and a row outside 1 to 24 are left out.
  void put(int row, int column, std::string_view cp437_run) {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
    const std::size_t room = static_cast<std::size_t>(kScreenColumns - column + 1);
    const std::string_view kept = cp437_run.substr(0, std::min(room, cp437_run.size()));
    std::copy(kept.begin(), kept.end(), cells_.begin() + index(row, column));
  }

  /// Rows 2 to 24 move up one; row 24 becomes blank.
  void scroll_up() {
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kScreenColumns, cells_.end(), ' ');
  }

  /// Row `row` (1 to 24) up to its last cell that is not a blank: a view
  /// into all(), valid until the next change.
  std::string_view row_text(int row) const {
    const std::string_view cells = all().substr(index(row, 1), kScreenColumns);
    const std::size_t last = cells.find_last_not_of(' ');
    return last == std::string_view::npos ? cells.substr(0, 0) : cells.substr(0, last + 1);
  }

  /// Every cell, row after row: the text a row's cells come from, so that a
  /// UTF-8 character cut by the wrap at column 80 still reads as one.
  std::string_view all() const { return {cells_.data(), cells_.size()}; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }

  std::array<char, kScreenRows * kScreenColumns> cells_;
};

}  // namespace lpt

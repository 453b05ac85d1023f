#pragma once
// The 80-column text screen the program writes to.
//
// Rows and columns count from 1; rows 1 to 24 are the text area and scroll
// together. Texts are code page 437 bytes; the console turns them into
// whatever the output understands.

#include <string_view>

namespace lpt {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 24;

class Console {
 public:
  virtual ~Console() = default;

  /// All rows blank; cursor at row 1, column 1. Writes nothing when output
  /// is redirected.
  virtual void clear_screen() = 0;
  /// Moves the cursor to (row, column), 1-based. Nothing when redirected.
  virtual void locate(int row, int column) = 0;
  /// Writes at the cursor, which ends behind the text. A text longer than the
  /// rest of the row starts with a line end unless the cursor is at column 1;
  /// past column 80 it wraps to the next row.
  virtual void print_text(std::string_view cp437_text) = 0;
  /// print_text, then a line end: column 1 of the next row (on row 24 the
  /// text area scrolls up one). A text ending at column 80 moves one row only.
  virtual void print_line(std::string_view cp437_text) = 0;
  /// True when a person is watching a terminal (output not redirected).
  virtual bool is_interactive() const = 0;
  /// The cursor's column, 1 to 80 (also tracked when redirected).
  virtual int cursor_column() const = 0;
  /// The columns a message of several lines may use so that the terminal
  /// cuts none of its words: 80, or the terminal's width when it is
  /// narrower (at least 20). The screen's own rows are never re-wrapped.
  virtual int message_width() const { return kScreenColumns; }
};

}  // namespace lpt

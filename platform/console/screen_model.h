#pragma once
// The cursor rules of the 80 x 24 text model, shared by every console.
//
// The model decides where each character lands and when the text area
// scrolls; a console only carries out the events it is handed.

#include <string_view>

#include "platform/console/cp437.h"

namespace lpt {

/// What a console does to follow the model.
class ScreenEvents {
 public:
  virtual ~ScreenEvents() = default;
  /// Write `cp437_run` at (row, column); the run never passes column 80.
  /// It fills one cell per character the output shows (cell_count in the
  /// model's encoding), never a part of one.
  virtual void put(int row, int column, std::string_view cp437_run) = 0;
  /// The cursor goes to column 1 of the next row. `scrolled` is true when it
  /// was on row 24 and rows 1 to 24 moved up one (row 24 now blank).
  /// `wrapped` is true when the text ran past column 80 (no line end asked).
  virtual void line_end(bool scrolled, bool wrapped) = 0;
};

class ScreenModel {
 public:
  /// Counts a cell per byte (EightBit) or per character a UTF-8 terminal
  /// shows (Utf8): as the console's output does.
  explicit ScreenModel(TextEncoding encoding = TextEncoding::EightBit) : encoding_(encoding) {}

  /// The cursor after clear_screen: row 1, column 1.
  void home() { row_ = 1, column_ = 1; }
  void locate(int row, int column);
  void print_text(std::string_view cp437_text, ScreenEvents& events);
  void line_end(ScreenEvents& events) { advance_row(events, false); }

  int row() const { return row_; }
  /// 1 to 80; 81 after a character was written at column 80 (the next
  /// character, or a line end, goes to the next row).
  int column() const { return column_; }

 private:
  void advance_row(ScreenEvents& events, bool wrapped);

  TextEncoding encoding_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace lpt

#pragma once
// The few terminfo capabilities the terminal console uses, read once.
//
// Strings are kept ready to write: terminfo padding ("$<5>") is taken out,
// since the terminals of today need no delay characters.

#include <optional>
#include <string>
#include <string_view>

namespace lpt {

struct TerminalCapabilities {
  /// `clear`: every row blank, cursor at the top left. Never empty.
  std::string clear;
  /// `cup`, still with its parameters (a terminfo format). Never empty.
  std::string cursor_move_format;
  /// `csr` format; empty when the terminal has no scroll region.
  std::string scroll_region_format;
  /// `rmam` / `smam`: autowrap off and on; empty when absent.
  std::string autowrap_off;
  std::string autowrap_on;
  /// `ind`: scroll up one when on the bottom row of the region; "\n" when
  /// the terminal names none.
  std::string scroll_up;
  /// `dl1` / `il1`: delete the cursor's row (rows below move up) and insert
  /// a blank one there (rows below move down); empty when absent.
  std::string delete_row;
  std::string insert_row;
  /// `lines` and `cols` of the entry (after the library's look at the
  /// window); 0 unknown.
  int terminfo_rows = 0;
  int terminfo_columns = 0;

  /// The bytes that put the cursor at (row, column), both 1-based.
  std::string move_to(int row, int column) const;
  /// The bytes that make rows top to bottom (1-based, inclusive) the scroll
  /// region; empty when the terminal has none. Terminals home the cursor.
  std::string set_scroll_region(int top, int bottom) const;
};

/// Reads the terminfo entry `terminal_name` (e.g. getenv("TERM")), looking
/// at the window size of `fd`. Empty when there is no such entry or it lacks
/// `clear` or `cup`: such a terminal is driven as redirected output. Leaves
/// no terminfo state behind.
std::optional<TerminalCapabilities> load_terminal_capabilities(const char* terminal_name, int fd);

/// `capability` without its terminfo padding specifications ("$<2*/>").
std::string without_padding(std::string_view capability);

}  // namespace lpt

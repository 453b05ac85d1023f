#pragma once
// What a person would see on an xterm-like terminal, kept by libvterm from
// the bytes a program writes.
//
// Rows and columns count from 1, as in the program's own text model.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace lpt::pty {

struct ScreenPosition {
  int row = 1;
  int column = 1;
  bool operator==(const ScreenPosition&) const = default;
};
void PrintTo(const ScreenPosition& position, std::ostream* out);

/// The look of one cell beyond its character.
struct CellStyle {
  bool default_foreground = true;
  bool default_background = true;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;

  /// Default colours and no attribute: what text looks like when no
  /// colour or attribute was ever asked for.
  bool plain() const;
};

class VirtualScreen {
 public:
  /// A blank screen of `rows` x `columns`, UTF-8, with the alternate screen
  /// available (so a program that switches to it is seen doing so).
  VirtualScreen(int rows, int columns);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  /// Bytes the program wrote to the terminal.
  void feed(std::string_view bytes);
  /// Where the terminal's own answers go (e.g. to a cursor position query);
  /// without a sink they are dropped.
  void set_reply_sink(std::function<void(std::string_view)> sink);
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  /// Row `row` as UTF-8, every cell one character (an empty cell a blank),
  /// trailing blanks dropped.
  std::string row(int row) const;
  /// Every row, as row() gives them.
  std::vector<std::string> all_rows() const;
  /// The first character of the cell; U+0020 for an empty cell.
  char32_t code_point(int row, int column) const;
  CellStyle style(int row, int column) const;
  /// The first cell (in reading order) whose style is not plain, if any.
  std::optional<ScreenPosition> first_styled_cell() const;
  /// True while the pen for new text has default colours and no attribute.
  bool pen_is_plain() const;
  ScreenPosition cursor() const;

  /// The last window title the program set; "" if it never set one.
  const std::string& title() const { return title_; }
  int bells() const { return bells_; }
  /// False while the program has the cursor hidden.
  bool cursor_visible() const { return cursor_visible_; }
  /// True while the program has the alternate screen in use.
  bool alternate_screen() const { return alternate_screen_; }
  /// The rows that scrolled off the top (oldest first, as row() gives them)
  /// followed by all_rows() without the blank rows at the bottom:
  /// everything written, for output longer than the screen.
  std::vector<std::string> transcript() const;
  /// True when some row holds `text`.
  bool shows(std::string_view text) const;

  /// The rows numbered, the cursor, and the title when set: for failure
  /// messages.
  std::string dump() const;

 private:
  /// libvterm's callbacks, which record into the fields below.
  friend struct VirtualScreenCallbacks;

  VTerm* terminal_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  std::string title_;
  int bells_ = 0;
  bool alternate_screen_ = false;
  bool cursor_visible_ = true;
  std::vector<std::string> scrolled_off_;
  std::function<void(std::string_view)> reply_sink_;
};

/// `code` as UTF-8.
std::string utf8(char32_t code);

}  // namespace lpt::pty

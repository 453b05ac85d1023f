#pragma once
// The console on a real terminal, driven through terminfo.
//
// The screen stays the normal screen (no alternate screen): when the program
// ends, its lines stay and the shell prompt follows the last of them.

#include <array>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console/cp437.h"
#include "platform/console/screen_cells.h"
#include "platform/console/screen_model.h"
#include "platform/linux/files/output_sink.h"
#include "platform/linux/signals/signal_actions.h"
#include "platform/linux/terminal/terminal_capabilities.h"

namespace lpt {

/// Carries out the 80 x 24 text model on a terminal:
/// - clear_screen writes `clear`; a character goes where the model puts it,
///   with `cup` only when the terminal's cursor is not already there;
/// - text wraps at column 80 whatever the terminal's width (the model's
///   wrap), with the terminal's autowrap off (`rmam`) so that a narrower
///   terminal adds no rows; on a narrower terminal nothing past its last
///   column is written (the width is asked at every call), so it shows the
///   first columns of each row, cut;
/// - a line end on row 24 scrolls rows 1 to 24 up together: inside a 1-24
///   scroll region (`csr`) when the terminal has 24 rows or more; on a
///   taller terminal without `csr` by deleting row 1 and
///   inserting row 24 (`dl1`, `il1`); otherwise the whole terminal scrolls
///   (on a taller terminal the rows below 24 with it);
/// - bytes are collected and written at the end of every call, so the screen
///   is current during every wait that follows;
/// - the model's cells are kept (ScreenCells), so that after a stop (Ctrl+Z,
///   then `fg`) the whole screen is drawn again over what the shell wrote;
///   rows below a terminal shorter than 24 rows are left out. Each cell is
///   drawn on its own, as it was drawn (a UTF-8 character is one cell, as on
///   the terminal).
///
/// The terminal's modes change only when the first output is made; from then
/// on the destructor, the stop action (before the process stops for Ctrl+Z),
/// the resume action (the run goes on after it: the modes again and the
/// screen repainted) and the emergency action (the last resort of a stuck
/// run ended by a signal) keep them right:
/// ending puts autowrap on, the full scroll region back and the cursor on
/// column 1 of the row after the last line: the cursor's row when it stands
/// on column 1 (a line end came last), else the next row (on row 24 of a
/// 24-row terminal the screen scrolls up one for it), so the shell's prompt
/// comes below the program's lines. The cursor's visibility is never changed.
///
/// A write that fails (the terminal hung up) ends all output of this console;
/// the run itself goes on. A write that blocks (a terminal stopped with
/// Ctrl+S) is a check point when a signal interrupts it (see OutputSink).
class TerminalConsole final : public Console, private ScreenEvents {
 public:
  /// Registers the stop, resume and emergency actions; they go when it is
  /// destroyed. signal_actions() says whether that worked: the console must
  /// not be used when it did not.
  TerminalConsole(TerminalCapabilities capabilities, std::unique_ptr<OutputSink> output,
                  TextEncoding encoding);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clear_screen() override;
  void locate(int row, int column) override;
  void print_text(std::string_view cp437_text) override;
  void print_line(std::string_view cp437_text) override;
  bool is_interactive() const override { return true; }
  const SignalActions& signal_actions() const { return actions_; }
  int cursor_column() const override { return model_.column(); }
  int message_width() const override;

  /// The stop and emergency action: writes the prepared restoring bytes
  /// (modes, then the cursor below the text) with write(2) only.
  /// Async-signal-safe.
  void restore_from_signal() noexcept;
  /// The resume action, run in ordinary code at a check point (never from a
  /// signal handler): repaints the screen (program modes, `clear`, every
  /// row's text, the cursor where the model has it) with write_from_signal,
  /// so that no check point comes in between. When the check point is
  /// inside this console's own write, the repaint waits until that write
  /// is done (its bytes must not be split), and follows it through
  /// write_all. A repaint the terminal did not take whole (stopped with
  /// Ctrl+S) is made again after the next call's bytes.
  void resume_after_stop();

 private:
  /// Fixed-size bytes that a signal handler can write.
  struct SignalText {
    std::array<char, 64> bytes{};
    std::size_t size = 0;
    void assign(std::string_view text);
  };
  /// What the signal handlers write, for one terminal height.
  struct SignalTexts {
    SignalText restore_modes;
    /// [row]: the cursor to column 1 of row 1 to 25 after the modes are
    /// restored (past the bottom: the bottom row, then a new line).
    std::array<SignalText, kScreenRows + 2> end_position;
  };

  // ScreenEvents
  void put(int row, int column, std::string_view cp437_run) override;
  void line_end(bool scrolled, bool wrapped) override;

  /// What every call does first: the program modes at the first output,
  /// the terminal's width asked afresh.
  void begin_call();
  void enter_program_mode();
  /// Writes the part of `run` (cells from the model's (row, column) on) that
  /// falls inside the terminal's width.
  void draw(int row, int column, std::string_view run);
  /// Writes `glyphs`, `cells` cells of the screen, from (row, column) on.
  void draw_glyphs(int row, int column, const std::string& glyphs, int cells);
  /// The bytes that draw the whole screen from the kept cells.
  void repaint();
  void scroll_text_area();
  void move_cursor(int row, int column);
  /// The visible cursor where the next character will go (after column 80 it
  /// stays behind the last one; past the width, on the last column).
  void place_cursor();
  void finish_call();
  void write_buffer();
  int terminal_rows() const;
  int terminal_columns() const;
  bool uses_scroll_region(int rows) const;
  std::string program_modes(int rows) const;
  std::string restore_modes(int rows) const;
  std::string end_position(int end_row, int rows) const;
  /// The row the cursor goes to when the run ends, 1 to 25.
  int end_row() const;
  void prepare_signal_texts(int rows);

  TerminalCapabilities capabilities_;
  std::unique_ptr<OutputSink> output_;
  TextEncoding encoding_;
  ScreenModel model_;
  ScreenCells cells_;
  std::string buffer_;
  /// Where the terminal's cursor is; row 0 when unknown.
  int terminal_row_ = 0;
  int terminal_column_ = 0;
  /// The terminal's width for the call under way.
  int columns_ = kScreenColumns;
  int prepared_rows_ = -1;
  bool output_failed_ = false;
  /// write_all is under way (a check point inside it may run the resume
  /// action); a repaint is then left to its end.
  bool writing_ = false;
  bool repaint_pending_ = false;

  // Shared with the signal handlers. The texts are double-buffered: the
  // handlers read signal_texts_[current_signal_texts_] while the other one
  // is prepared.
  std::array<SignalTexts, 2> signal_texts_;
  volatile std::sig_atomic_t current_signal_texts_ = 0;
  volatile std::sig_atomic_t signal_end_row_ = 1;
  /// The program's modes are on: from the first output until the
  /// destructor restores them.
  volatile std::sig_atomic_t modes_changed_ = 0;
  /// Last: the actions may run from the moment they are registered, and
  /// read every member above.
  SignalActions actions_;
};

}  // namespace lpt

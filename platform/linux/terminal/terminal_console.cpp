#include "platform/linux/terminal/terminal_console.h"

#include <algorithm>
#include <atomic>

#include "platform/linux/signals/emergency.h"

namespace lpt {

namespace {

void restore_action(void* console) {
  static_cast<TerminalConsole*>(console)->restore_from_signal();
}
void resume_action(void* console) { static_cast<TerminalConsole*>(console)->resume_after_stop(); }

/// Sets `flag` for its lifetime, also when a check point ends the run.
class FlagRaised {
 public:
  explicit FlagRaised(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagRaised() { flag_ = false; }
  FlagRaised(const FlagRaised&) = delete;
  FlagRaised& operator=(const FlagRaised&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void TerminalConsole::SignalText::assign(std::string_view text) {
  // A text that does not fit is left out whole: a cut control sequence
  // would do worse than none.
  size = text.size() <= bytes.size() ? text.size() : 0;
  std::copy_n(text.begin(), size, bytes.begin());
}

TerminalConsole::TerminalConsole(TerminalCapabilities capabilities,
                                 std::unique_ptr<OutputSink> output, TextEncoding encoding)
    : capabilities_(std::move(capabilities)),
      output_(std::move(output)),
      encoding_(encoding),
      model_(encoding),
      cells_(encoding),
      actions_(this, {restore_action, restore_action, resume_action}, "the terminal console") {}

TerminalConsole::~TerminalConsole() {
  // A signal from here on only makes the writes go on; a second one, when
  // the terminal takes nothing (stopped with Ctrl+S), ends the process from
  // its handler, where this console's action then writes nothing more.
  output_->end_checks();
  if (modes_changed_) {
    modes_changed_ = 0;
    // Left by a write that ended the run: the screen is still the shell's.
    if (repaint_pending_ && !output_failed_) repaint();
    repaint_pending_ = false;
    const int rows = terminal_rows();
    buffer_ += restore_modes(rows);
    buffer_ += end_position(end_row(), rows);
    write_buffer();
  }
  actions_.reset();
}

void TerminalConsole::clear_screen() {
  begin_call();
  buffer_ += capabilities_.clear;
  model_.home();
  cells_.clear();
  terminal_row_ = 1;
  terminal_column_ = 1;
  finish_call();
}

void TerminalConsole::locate(int row, int column) {
  begin_call();
  model_.locate(row, column);
  finish_call();
}

void TerminalConsole::print_text(std::string_view cp437_text) {
  begin_call();
  model_.print_text(cp437_text, *this);
  finish_call();
}

void TerminalConsole::print_line(std::string_view cp437_text) {
  begin_call();
  model_.print_text(cp437_text, *this);
  model_.line_end(*this);
  finish_call();
}

void TerminalConsole::restore_from_signal() noexcept {
  if (!modes_changed_) return;
  const SignalTexts& texts = signal_texts_[static_cast<std::size_t>(current_signal_texts_)];
  const SignalText& end = texts.end_position[static_cast<std::size_t>(signal_end_row_)];
  output_->write_from_signal(texts.restore_modes.bytes.data(), texts.restore_modes.size);
  output_->write_from_signal(end.bytes.data(), end.size);
}

void TerminalConsole::resume_after_stop() {
  if (!modes_changed_ || output_failed_) return;
  if (writing_) {
    repaint_pending_ = true;
    return;
  }
  repaint();
  const std::string bytes = std::move(buffer_);
  buffer_.clear();
  if (!output_->write_from_signal(bytes.data(), bytes.size())) {
    repaint_pending_ = true;
    terminal_row_ = 0;
  }
  if (const int rows = terminal_rows(); rows != prepared_rows_) prepare_signal_texts(rows);
}

void TerminalConsole::put(int row, int column, std::string_view cp437_run) {
  cells_.put(row, column, cp437_run);
  draw(row, column, cp437_run);
}

void TerminalConsole::line_end(bool scrolled, bool) {
  // A line end without a scroll moves nothing on the terminal: the next
  // character, or the end of the call, puts the cursor on the new row.
  if (scrolled) {
    cells_.scroll_up();
    scroll_text_area();
  }
}

void TerminalConsole::begin_call() {
  enter_program_mode();
  columns_ = terminal_columns();
}

void TerminalConsole::draw(int row, int column, std::string_view run) {
  // With autowrap off a terminal writes every character past its width over
  // its last column: those are left out.
  if (column > columns_) return;
  const int columns_left = columns_ - column + 1;
  const std::size_t room = static_cast<std::size_t>(columns_left);
  const std::size_t cells = std::min(room, cell_count(run, encoding_));
  const std::string_view shown = run.substr(0, bytes_of_cells(run, cells, encoding_));
  std::string glyphs;
  append_screen_text(shown, encoding_, glyphs);
  draw_glyphs(row, column, glyphs, static_cast<int>(cells));
}

void TerminalConsole::draw_glyphs(int row, int column, const std::string& glyphs, int cells) {
  if (glyphs.empty()) return;
  move_cursor(row, column);
  buffer_ += glyphs;
  // A cell is one character of the terminal, one column wide (a character
  // the terminal draws two columns wide is not known here).
  terminal_column_ = column + cells;
  // Past the last column the terminal's cursor stays on it or goes on,
  // depending on the terminal.
  if (terminal_column_ > std::min(columns_, kScreenColumns)) terminal_row_ = 0;
}

void TerminalConsole::repaint() {
  columns_ = terminal_columns();
  const int rows = terminal_rows();
  buffer_ += program_modes(rows);
  buffer_ += capabilities_.clear;
  terminal_row_ = 1;
  terminal_column_ = 1;
  // Rows below a shorter terminal would all land on its last row.
  for (int row = 1; row <= std::min(rows, kScreenRows); ++row) {
    std::string glyphs;
    const int cells = cells_.append_row_glyphs(row, columns_, glyphs);
    draw_glyphs(row, 1, glyphs, cells);
  }
  place_cursor();
}

void TerminalConsole::enter_program_mode() {
  if (modes_changed_) return;
  const int rows = terminal_rows();
  prepare_signal_texts(rows);
  modes_changed_ = 1;
  buffer_ += program_modes(rows);
  terminal_row_ = 0;  // a scroll region homes the cursor
}

void TerminalConsole::scroll_text_area() {
  const int rows = terminal_rows();
  if (uses_scroll_region(rows)) {
    // Set again at every scroll: a resized terminal drops its region.
    buffer_ += capabilities_.set_scroll_region(1, kScreenRows);
    terminal_row_ = 0;
    move_cursor(kScreenRows, 1);
    buffer_ += capabilities_.scroll_up;
  } else if (rows > kScreenRows && !capabilities_.delete_row.empty() &&
             !capabilities_.insert_row.empty()) {
    move_cursor(1, 1);
    buffer_ += capabilities_.delete_row;
    move_cursor(kScreenRows, 1);
    buffer_ += capabilities_.insert_row;
  } else {
    // From the terminal's own bottom row, where `ind` scrolls; a shorter
    // terminal takes row 24 there.
    move_cursor(std::max(rows, kScreenRows), 1);
    buffer_ += capabilities_.scroll_up;
  }
  // Each scroll leaves the cursor where move_cursor put it.
}

void TerminalConsole::move_cursor(int row, int column) {
  if (terminal_row_ == row && terminal_column_ == column) return;
  buffer_ += capabilities_.move_to(row, column);
  terminal_row_ = row;
  terminal_column_ = column;
}

void TerminalConsole::place_cursor() {
  if (model_.column() <= kScreenColumns) {
    move_cursor(model_.row(), std::min(model_.column(), columns_));
  }
}

void TerminalConsole::finish_call() {
  place_cursor();
  write_buffer();
  signal_end_row_ = end_row();
  if (const int rows = terminal_rows(); rows != prepared_rows_) prepare_signal_texts(rows);
}

void TerminalConsole::write_buffer() {
  while (!buffer_.empty()) {
    // Taken out first: a check point inside the write may end the run, and
    // the bytes must not be written a second time by the destructor.
    const std::string bytes = std::move(buffer_);
    buffer_.clear();
    if (output_failed_) return;
    {
      const FlagRaised under_way(writing_);
      if (!output_->write_all(bytes).ok()) output_failed_ = true;
    }
    // The process was stopped and continued inside the write.
    if (repaint_pending_ && !output_failed_) {
      repaint_pending_ = false;
      repaint();
    }
  }
}

int TerminalConsole::terminal_rows() const {
  if (const int rows = output_->rows(); rows > 0) return rows;
  return capabilities_.terminfo_rows > 0 ? capabilities_.terminfo_rows : kScreenRows;
}

int TerminalConsole::message_width() const {
  constexpr int kNarrowest = 20;
  return std::clamp(terminal_columns(), kNarrowest, kScreenColumns);
}

int TerminalConsole::terminal_columns() const {
  if (const int columns = output_->columns(); columns > 0) return columns;
  return capabilities_.terminfo_columns > 0 ? capabilities_.terminfo_columns : kScreenColumns;
}

bool TerminalConsole::uses_scroll_region(int rows) const {
  return !capabilities_.scroll_region_format.empty() && rows >= kScreenRows;
}

std::string TerminalConsole::program_modes(int rows) const {
  std::string modes = capabilities_.autowrap_off;
  if (uses_scroll_region(rows)) modes += capabilities_.set_scroll_region(1, kScreenRows);
  return modes;
}

std::string TerminalConsole::restore_modes(int rows) const {
  std::string modes;
  if (!capabilities_.autowrap_off.empty()) modes += capabilities_.autowrap_on;
  // The full region even where none was set: the terminal may have been
  // resized since.
  if (!capabilities_.scroll_region_format.empty())
    modes += capabilities_.set_scroll_region(1, rows);
  return modes;
}

std::string TerminalConsole::end_position(int row, int rows) const {
  if (row <= rows) return capabilities_.move_to(row, 1);
  return capabilities_.move_to(rows, 1) + capabilities_.scroll_up;
}

int TerminalConsole::end_row() const {
  // Text that ended in the middle of a row keeps the prompt off its row.
  return model_.column() == 1 ? model_.row() : model_.row() + 1;
}

void TerminalConsole::prepare_signal_texts(int rows) {
  const int spare = 1 - current_signal_texts_;
  SignalTexts& texts = signal_texts_[static_cast<std::size_t>(spare)];
  texts.restore_modes.assign(restore_modes(rows));
  for (int row = 1; row < static_cast<int>(texts.end_position.size()); ++row) {
    texts.end_position[static_cast<std::size_t>(row)].assign(end_position(row, rows));
  }
  // The texts are complete before a handler can pick them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  current_signal_texts_ = spare;
  prepared_rows_ = rows;
}

}  // namespace lpt

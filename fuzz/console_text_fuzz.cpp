// Fuzzes the terminal console's text writing: print_text, print_line,
// locate and clear_screen on the real TerminalConsole, its bytes recorded.
//
// Input: one byte picks the terminal (a terminfo entry or a fixed set of
// capabilities), its height, its width and the encoding; then commands, each
// an operation byte and its arguments:
//   op % 6 == 0  print_text: a length byte L (L < 200: L bytes, else
//                (L - 200) * 16 bytes), then the text
//   op % 6 == 1  print_line: the same
//   op % 6 == 2  locate: row and column, each a signed 16-bit little-endian
//   op % 6 == 3  clear_screen
//   op % 6 == 4  one byte B: B < 216 the terminal is resized (B % 6 picks
//                the new height, B / 6 % 6 the width); otherwise the process
//                is stopped and continued (the stop action, then the resume
//                action's repaint)
//   op % 6 == 5  the output fails from now on
//
// The output is read back as a terminal would: it must consist of the
// console's own sequences (the capabilities' strings) and glyphs only. No
// other control byte (C0, DEL, and in UTF-8 no C1 character, in 8-bit no
// byte 0x80-0x9F) may reach the terminal; every glyph lands on the 80 x 24
// screen (after a cursor move, never past column 80 nor past the terminal's
// width); the glyphs of one print call are exactly the screen form of its
// text cut to the width; a repaint's glyphs are those of the model's rows
// (kept here on their own) that the terminal has room for; after each call
// and each repaint the terminal's cursor is where the model says (row 1-24,
// column 1-80, on a narrower terminal at most its last column) and
// cursor_column() agrees. A failed check aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/recording_output.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/terminal_reader.h"
#include "platform/console.h"
#include "platform/console/cp437.h"
#include "platform/console/screen_model.h"
#include "platform/linux/terminal/terminal_capabilities.h"
#include "platform/linux/terminal/terminal_console.h"

namespace {

using lpt::kScreenColumns;
using lpt::kScreenRows;
using lpt::fuzzing::Cursor;
using lpt::fuzzing::effective_height;
using lpt::fuzzing::effective_width;
using lpt::fuzzing::make_terminal;
using lpt::fuzzing::read_output;
using lpt::fuzzing::Terminal;

constexpr int kTerminalRows[] = {24, 0, 10, 30, 25, lpt::fuzzing::kTallestTerminal};
constexpr int kTerminalColumns[] = {80, 40, 200, 0, 1, 79};

lpt::TerminalCapabilities fixed_capabilities(bool with_row_edits) {
  lpt::TerminalCapabilities c;
  c.clear = "\x1b[H\x1b[2J";
  c.cursor_move_format = "\x1b[%i%p1%d;%p2%dH";
  c.scroll_up = "\n";
  if (with_row_edits) {
    c.autowrap_off = "\x1b[?7l";
    c.autowrap_on = "\x1b[?7h";
    c.delete_row = "\x1b[M";
    c.insert_row = "\x1b[L";
  }
  c.terminfo_rows = 24;
  if (with_row_edits) c.terminfo_columns = 80;
  return c;
}

const std::vector<Terminal>& terminals() {
  static const std::vector<Terminal> all = [] {
    std::vector<Terminal> made;
    for (const char* name : {"xterm-256color", "linux", "vt100"}) {
      if (auto loaded = lpt::load_terminal_capabilities(name, -1))
        made.push_back(make_terminal(*loaded));
    }
    made.push_back(make_terminal(fixed_capabilities(true)));
    made.push_back(make_terminal(fixed_capabilities(false)));
    return made;
  }();
  return all;
}

/// Follows the model on its own, checking every event it hands out, and
/// keeps the cells it fills (what a repaint draws): a cell is one code page
/// 437 byte, or in UTF-8 one whole character (a byte that starts none is a
/// cell of its own).
class CheckedModel final : public lpt::ScreenEvents {
 public:
  explicit CheckedModel(lpt::TextEncoding text_encoding)
      : model(text_encoding), encoding(text_encoding) {
    clear();
  }
  void put(int row, int column, std::string_view run) override {
    const int run_cells = static_cast<int>(lpt::cell_count(run, encoding));
    FUZZ_REQUIRE(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns);
    FUZZ_REQUIRE(!run.empty() && column + run_cells - 1 <= kScreenColumns);
    auto& cells_of_row = cells[static_cast<std::size_t>(row - 1)];
    for (std::size_t at = 0, cell = static_cast<std::size_t>(column - 1); at < run.size(); ++cell) {
      const std::size_t length = lpt::cell_length_at(run, at, encoding);
      cells_of_row[cell] = std::string(run.substr(at, length));
      at += length;
    }
    // What the terminal has room for.
    if (column <= width) {
      const std::size_t room = static_cast<std::size_t>(width - column + 1);
      lpt::append_screen_text(run.substr(0, lpt::bytes_of_cells(run, room, encoding)), encoding,
                              expected_glyphs);
    }
  }
  void line_end(bool scrolled, bool) override {
    if (!scrolled) return;
    cells.erase(cells.begin());
    cells.emplace_back(kScreenColumns, " ");
  }
  void clear() { cells.assign(kScreenRows, std::vector<std::string>(kScreenColumns, " ")); }
  void check() const {
    FUZZ_REQUIRE(model.row() >= 1 && model.row() <= kScreenRows);
    FUZZ_REQUIRE(model.column() >= 1 && model.column() <= kScreenColumns + 1);
  }
  /// The glyphs a repaint on a terminal of `rows` x `columns` writes: each
  /// row up to its last cell that is not blank, cut to the width, every cell
  /// shown as it would be alone.
  std::string repaint_glyphs(int rows, int columns) const {
    std::string glyphs;
    for (int row = 1; row <= std::min(rows, kScreenRows); ++row) {
      const auto& cells_of_row = cells[static_cast<std::size_t>(row - 1)];
      std::size_t length = 0;
      for (std::size_t i = 0; i < cells_of_row.size(); ++i) {
        if (cells_of_row[i] != " ") length = i + 1;
      }
      const std::size_t shown = std::min(length, static_cast<std::size_t>(std::max(columns, 0)));
      for (std::size_t i = 0; i < shown; ++i) {
        lpt::append_screen_text(cells_of_row[i], encoding, glyphs);
      }
    }
    return glyphs;
  }
  lpt::ScreenModel model;
  std::vector<std::vector<std::string>> cells;
  /// The print call under way: its text, the terminal's width and the
  /// glyphs it is to write.
  std::string_view text;
  int width = kScreenColumns;
  const lpt::TextEncoding encoding;
  std::string expected_glyphs;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int signed16() {
    const std::uint16_t low = byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (byte() << 8)));
  }
  std::string text() {
    const std::size_t length_byte = byte();
    std::size_t length = length_byte < 200 ? length_byte : (length_byte - 200) * 16;
    length = std::min(length, size_ - at_);
    std::string taken(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t setup = input.byte();
  const Terminal& terminal = terminals()[setup % terminals().size()];
  const lpt::TextEncoding encoding =
      (setup / 8) % 2 ? lpt::TextEncoding::EightBit : lpt::TextEncoding::Utf8;

  lpt::testing::OutputRecord record;
  record.rows = kTerminalRows[(setup / 16) % std::size(kTerminalRows)];
  record.columns = kTerminalColumns[setup / 96];
  auto console = std::make_unique<lpt::TerminalConsole>(
      terminal.capabilities, std::make_unique<lpt::testing::RecordingOutput>(record), encoding);
  CheckedModel model(encoding);
  Cursor cursor;
  std::size_t writes_read = 0;
  bool failing = false;
  bool started = false;  // a call made output (the terminal's cursor is known)

  auto width = [&] { return effective_width(terminal, record.columns); };
  auto height = [&] { return effective_height(terminal, record.rows); };
  // The width the console last asked for (a resize shows at its next call).
  int call_width = width();
  // The bytes written by the last call, read; returns their glyphs.
  auto read_call = [&](bool closing) {
    std::string glyphs;
    for (; writes_read < record.writes.size(); ++writes_read) {
      glyphs += read_output(terminal, record.writes[writes_read], encoding, width(), height(),
                            closing, cursor);
    }
    return glyphs;
  };
  auto read_signal_bytes = [&](bool closing) {
    const std::string bytes = std::move(record.signal_bytes);
    record.signal_bytes.clear();
    return read_output(terminal, bytes, encoding, width(), height(), closing, cursor);
  };
  auto check_cursor = [&] {
    model.check();
    FUZZ_REQUIRE(console->cursor_column() == model.model.column());
    if (started && !failing && model.model.column() <= kScreenColumns) {
      FUZZ_REQUIRE(cursor.row == model.model.row() &&
                   cursor.column == std::min(model.model.column(), call_width));
    }
  };

  for (int commands = 0; !input.empty() && commands < 64; ++commands) {
    const int operation = input.byte() % 6;
    started = started || operation <= 3;
    if (operation <= 3) call_width = width();
    if (operation == 0 || operation == 1) {
      const std::string text = input.text();
      if (operation == 0) {
        console->print_text(text);
      } else {
        console->print_line(text);
      }
      model.text = text;
      model.width = width();
      model.expected_glyphs.clear();
      model.model.print_text(text, model);
      if (operation == 1) model.model.line_end(model);
      const std::string glyphs = read_call(false);
      FUZZ_REQUIRE(failing || glyphs == model.expected_glyphs);
      // On a terminal as wide as the model, every glyph of the text.
      FUZZ_REQUIRE(failing || width() < kScreenColumns ||
                   glyphs == lpt::screen_text(text, encoding));
    } else if (operation == 2) {
      const int row = input.signed16();
      const int column = input.signed16();
      console->locate(row, column);
      model.model.locate(row, column);
      FUZZ_REQUIRE(read_call(false).empty());
    } else if (operation == 3) {
      console->clear_screen();
      model.model.home();
      model.clear();
      FUZZ_REQUIRE(read_call(false).empty());
    } else if (operation == 4) {
      const std::uint8_t change = input.byte();
      if (change < 216) {
        record.rows = kTerminalRows[change % std::size(kTerminalRows)];
        record.columns = kTerminalColumns[change / 6 % std::size(kTerminalColumns)];
        cursor.scroll_bottom = 0;  // a resized terminal drops its scroll region
      } else {
        console->restore_from_signal();
        FUZZ_REQUIRE(read_signal_bytes(true).empty());
        console->resume_after_stop();
        if (started) call_width = width();
        const std::string glyphs = read_signal_bytes(false);
        FUZZ_REQUIRE(!started || failing || glyphs == model.repaint_glyphs(height(), width()));
        FUZZ_REQUIRE(read_call(false).empty());
      }
    } else {
      record.fail = true;
      failing = true;
    }
    check_cursor();
  }
  console.reset();
  FUZZ_REQUIRE(read_call(true).empty());
  // The destructor's last move is to column 1, below the text.
  FUZZ_REQUIRE(!started || failing || cursor.column == 1);
  return 0;
}

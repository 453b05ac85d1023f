#pragma once
// Reads a terminal console's bytes back as a terminal would, for the console
// text fuzz target: every control byte must start one of the console's own
// sequences (the capabilities' strings), everything else is a glyph, and
// the cursor is followed through both.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "platform/console.h"
#include "platform/console/cp437.h"
#include "platform/linux/terminal/terminal_capabilities.h"
#include "pty/utf8_character.h"

namespace lpt::fuzzing {

/// The tallest terminal whose full scroll region the reader knows.
inline constexpr int kTallestTerminal = 60;

/// What one of the console's sequences does to the terminal's cursor.
struct Effect {
  enum class Kind { Move, Clear, ScrollRegion, ScrollUp, RowEdit, Mode };
  Kind kind;
  int row = 0;
  int column = 0;
};

struct Terminal {
  TerminalCapabilities capabilities;
  std::map<std::string, Effect, std::less<>> sequences;
  std::size_t longest = 0;
};

inline void add_sequence(Terminal& terminal, const std::string& bytes, Effect effect) {
  if (bytes.empty()) return;
  terminal.sequences.emplace(bytes, effect);
  terminal.longest = std::max(terminal.longest, bytes.size());
}

inline Terminal make_terminal(TerminalCapabilities capabilities) {
  Terminal terminal{std::move(capabilities), {}, 0};
  const TerminalCapabilities& c = terminal.capabilities;
  using K = Effect::Kind;
  add_sequence(terminal, c.clear, {K::Clear});
  add_sequence(terminal, c.scroll_up, {K::ScrollUp});
  add_sequence(terminal, c.delete_row, {K::RowEdit});
  add_sequence(terminal, c.insert_row, {K::RowEdit});
  add_sequence(terminal, c.autowrap_off, {K::Mode});
  add_sequence(terminal, c.autowrap_on, {K::Mode});
  for (int bottom = 1; bottom <= kTallestTerminal; ++bottom) {
    add_sequence(terminal, c.set_scroll_region(1, bottom), {K::ScrollRegion, bottom});
  }
  for (int row = 1; row <= kScreenRows + 1; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      add_sequence(terminal, c.move_to(row, column), {K::Move, row, column});
    }
  }
  // Below row 25 only the first column: the bottom row of a taller terminal.
  for (int row = kScreenRows + 2; row <= kTallestTerminal; ++row) {
    add_sequence(terminal, c.move_to(row, 1), {K::Move, row, 1});
  }
  return terminal;
}

/// The terminal's cursor as the bytes move it; row 0 when unknown. With the
/// bottom row of the scroll region the bytes set, 0 for the whole terminal.
struct Cursor {
  int row = 0;
  int column = 0;
  int scroll_bottom = 0;
};

inline bool is_c0_or_del(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

/// The width and height the console works with when the terminal answers
/// `columns` and `rows`.
inline int effective_width(const Terminal& terminal, int columns) {
  if (columns > 0) return columns;
  const int terminfo = terminal.capabilities.terminfo_columns;
  return terminfo > 0 ? terminfo : kScreenColumns;
}
inline int effective_height(const Terminal& terminal, int rows) {
  if (rows > 0) return rows;
  const int terminfo = terminal.capabilities.terminfo_rows;
  return terminfo > 0 ? terminfo : kScreenRows;
}

/// Reads what the console wrote in one call to a terminal `width` columns
/// wide and `height` rows high; returns the glyphs' bytes. `closing`: the
/// bytes of the destructor or the stop action (the cursor may go below row
/// 24 and the scroll region back to the terminal's height). Otherwise the
/// cursor goes below row 24 only to a taller terminal's bottom row, to
/// scroll the whole terminal from there.
inline std::string read_output(const Terminal& terminal, std::string_view bytes,
                               TextEncoding encoding, int width, int height, bool closing,
                               Cursor& cursor) {
  std::string glyphs;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (is_c0_or_del(byte)) {
      const Effect* found = nullptr;
      std::size_t length = std::min(terminal.longest, bytes.size() - at);
      for (; length > 0 && found == nullptr; --length) {
        auto match = terminal.sequences.find(bytes.substr(at, length));
        if (match != terminal.sequences.end()) found = &match->second;
      }
      FUZZ_REQUIRE(found != nullptr);  // a control byte that is none of the console's sequences
      at += length + 1;
      using K = Effect::Kind;
      switch (found->kind) {
        case K::Move:
          FUZZ_REQUIRE(closing ? found->column == 1
                               : found->row <= kScreenRows ||
                                     (found->row == height && found->column == 1));
          cursor.row = found->row;
          cursor.column = found->column;
          break;
        case K::Clear:
          cursor.row = 1;
          cursor.column = 1;
          break;
        case K::ScrollRegion:
          FUZZ_REQUIRE(closing || found->row == kScreenRows);
          cursor = {0, 0, found->row};  // terminals home the cursor, some not
          break;
        case K::ScrollUp: {
          // `ind` moves down a row, or scrolls on the region's bottom row or
          // the terminal's (a shorter one keeps row 24 of its own). A region
          // set for a taller terminal ends at the terminal's bottom.
          const int bottom = std::max(kScreenRows, height);
          const int region =
              cursor.scroll_bottom > 0 ? std::min(cursor.scroll_bottom, bottom) : bottom;
          if (cursor.row != 0)
            cursor.row = std::min(cursor.row + 1, cursor.row <= region ? region : bottom);
          break;
        }
        case K::RowEdit:
          if (cursor.row != 0) cursor.column = 1;
          break;
        case K::Mode: break;
      }
      continue;
    }
    std::size_t length = 1;
    if (encoding == TextEncoding::Utf8) {
      length = pty::utf8_length(bytes, at);
      FUZZ_REQUIRE(length != 0);  // malformed UTF-8 or a C1 control
    } else {
      FUZZ_REQUIRE(byte < 0x80 || byte > 0x9f);
    }
    // A glyph goes where the cursor was put, never past column 80 nor past
    // the terminal's last column.
    FUZZ_REQUIRE(cursor.row >= 1 && cursor.row <= kScreenRows);
    FUZZ_REQUIRE(cursor.column >= 1 && cursor.column <= kScreenColumns);
    FUZZ_REQUIRE(cursor.column <= width);
    ++cursor.column;
    glyphs.append(bytes.substr(at, length));
    at += length;
  }
  return glyphs;
}

}  // namespace lpt::fuzzing

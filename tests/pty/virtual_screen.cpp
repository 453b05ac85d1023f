#include "pty/virtual_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace lpt::pty {

namespace {

/// libvterm marks the right half of a double-width character this way.
constexpr std::uint32_t kWideCharacterTail = static_cast<std::uint32_t>(-1);

void append_cell_text(const VTermScreenCell& cell, std::string& out) {
  if (cell.chars[0] == kWideCharacterTail) return;
  if (cell.chars[0] == 0) {
    out += ' ';
    return;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    out += utf8(static_cast<char32_t>(cell.chars[i]));
  }
}

std::string trim_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

CellStyle style_of(const VTermScreenCell& cell) {
  CellStyle style;
  style.default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  style.default_background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  style.bold = cell.attrs.bold;
  style.underline = cell.attrs.underline != 0;
  style.italic = cell.attrs.italic;
  style.blink = cell.attrs.blink;
  style.reverse = cell.attrs.reverse;
  style.strike = cell.attrs.strike;
  return style;
}

}  // namespace

struct VirtualScreenCallbacks {
  static int push_line(int columns, const VTermScreenCell* cells, void* user) {
    std::string text;
    for (int column = 0; column < columns; ++column) append_cell_text(cells[column], text);
    static_cast<VirtualScreen*>(user)->scrolled_off_.push_back(trim_trailing_blanks(text));
    return 1;
  }
  static int property(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<VirtualScreen*>(user);
    if (property == VTERM_PROP_TITLE) self->title_ = value->string ? value->string : "";
    if (property == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<VirtualScreen*>(user)->bells_;
    return 1;
  }
  static void reply(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<VirtualScreen*>(user);
    if (self->reply_sink_) self->reply_sink_(std::string_view(bytes, length));
  }
  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = property,
      .bell = bell,
      .resize = nullptr,
      .sb_pushline = push_line,
      .sb_popline = nullptr,
  };
};

VirtualScreen::VirtualScreen(int rows, int columns)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  if (!terminal_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, VirtualScreenCallbacks::reply, this);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &VirtualScreenCallbacks::kScreen, this);
  vterm_screen_reset(screen_, 1);
}

VirtualScreen::~VirtualScreen() { vterm_free(terminal_); }

void VirtualScreen::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void VirtualScreen::set_reply_sink(std::function<void(std::string_view)> sink) {
  reply_sink_ = std::move(sink);
}

void VirtualScreen::resize(int rows, int columns) {
  vterm_set_size(terminal_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

std::string VirtualScreen::row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    append_cell_text(cell, text);
  }
  return trim_trailing_blanks(text);
}

std::vector<std::string> VirtualScreen::all_rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= rows_; ++row) rows.push_back(this->row(row));
  return rows;
}

char32_t VirtualScreen::code_point(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

CellStyle VirtualScreen::style(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return style_of(cell);
}

bool CellStyle::plain() const {
  return default_foreground && default_background && !bold && !underline && !italic && !blink &&
         !reverse && !strike;
}

std::optional<ScreenPosition> VirtualScreen::first_styled_cell() const {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (!style(row, column).plain()) return ScreenPosition{row, column};
    }
  }
  return std::nullopt;
}

bool VirtualScreen::pen_is_plain() const {
  VTermState* state = vterm_obtain_state(terminal_);
  auto attribute = [&](VTermAttr attr) {
    VTermValue value{};
    vterm_state_get_penattr(state, attr, &value);
    return value;
  };
  VTermColor foreground = attribute(VTERM_ATTR_FOREGROUND).color;
  VTermColor background = attribute(VTERM_ATTR_BACKGROUND).color;
  return VTERM_COLOR_IS_DEFAULT_FG(&foreground) && VTERM_COLOR_IS_DEFAULT_BG(&background) &&
         !attribute(VTERM_ATTR_BOLD).boolean && !attribute(VTERM_ATTR_UNDERLINE).number &&
         !attribute(VTERM_ATTR_ITALIC).boolean && !attribute(VTERM_ATTR_BLINK).boolean &&
         !attribute(VTERM_ATTR_REVERSE).boolean && !attribute(VTERM_ATTR_STRIKE).boolean;
}

ScreenPosition VirtualScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return ScreenPosition{position.row + 1, position.col + 1};
}

std::vector<std::string> VirtualScreen::transcript() const {
  std::vector<std::string> lines = scrolled_off_;
  std::vector<std::string> rows = all_rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

bool VirtualScreen::shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (this->row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string VirtualScreen::dump() const {
  const ScreenPosition at = cursor();
  std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(columns_) +
                    ", cursor at row " + std::to_string(at.row) + " column " +
                    std::to_string(at.column);
  if (!title_.empty()) out += ", title \"" + title_ + "\"";
  if (alternate_screen_) out += ", alternate screen";
  if (!cursor_visible_) out += ", cursor hidden";
  out += "\n";
  for (int row = 1; row <= rows_; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    out += number + this->row(row) + "\n";
  }
  return out;
}

void PrintTo(const ScreenPosition& position, std::ostream* out) {
  *out << "(row " << position.row << ", column " << position.column << ")";
}

std::string utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace lpt::pty

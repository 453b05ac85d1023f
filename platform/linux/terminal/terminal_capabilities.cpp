#include "platform/linux/terminal/terminal_capabilities.h"

#include <cctype>

// term.h defines macros named like capabilities (clear_screen, lines, ...):
// it stays in this file, included last.
#include <curses.h>
#include <term.h>

namespace lpt {

namespace {

/// Length of a padding specification "$<" digits ["." digits] ["*"] ["/"]
/// ">" at the start of `text`, or 0 when there is none.
std::size_t padding_length(std::string_view text) {
  if (text.size() < 4 || text[0] != '$' || text[1] != '<') return 0;
  std::size_t i = 2;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > start;
  };
  if (!digits()) return 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    (void)digits();
  }
  while (i < text.size() && (text[i] == '*' || text[i] == '/')) ++i;
  if (i >= text.size() || text[i] != '>') return 0;
  return i + 1;
}

std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  // Absent gives null, a name that is no string capability (char*)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own marker
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

std::string with_parameters(const std::string& format, long first, long second) {
  if (format.empty()) return {};
  const char* result = tparm(format.c_str(), first, second, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return result == nullptr ? std::string() : without_padding(result);
}

}  // namespace

std::string without_padding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  for (std::size_t i = 0; i < capability.size();) {
    if (const std::size_t skip = padding_length(capability.substr(i)); skip != 0) {
      i += skip;
    } else {
      result += capability[i++];
    }
  }
  return result;
}

std::string TerminalCapabilities::move_to(int row, int column) const {
  return with_parameters(cursor_move_format, row - 1, column - 1);
}

std::string TerminalCapabilities::set_scroll_region(int top, int bottom) const {
  return with_parameters(scroll_region_format, top - 1, bottom - 1);
}

std::optional<TerminalCapabilities> load_terminal_capabilities(const char* terminal_name, int fd) {
  if (terminal_name == nullptr || *terminal_name == '\0') return std::nullopt;
  int status = 0;
  // With a status pointer, setupterm reports through it and prints nothing.
  if (setupterm(terminal_name, fd, &status) != OK || status != 1) return std::nullopt;
  TERMINAL* entry = cur_term;

  TerminalCapabilities capabilities;
  capabilities.clear = without_padding(string_capability("clear"));
  capabilities.cursor_move_format = string_capability("cup");
  capabilities.scroll_region_format = string_capability("csr");
  capabilities.autowrap_off = without_padding(string_capability("rmam"));
  capabilities.autowrap_on = without_padding(string_capability("smam"));
  capabilities.scroll_up = without_padding(string_capability("ind"));
  if (capabilities.scroll_up.empty()) capabilities.scroll_up.push_back('\n');
  capabilities.delete_row = without_padding(string_capability("dl1"));
  capabilities.insert_row = without_padding(string_capability("il1"));
  const int rows = tigetnum("lines");
  capabilities.terminfo_rows = rows > 0 ? rows : 0;
  const int width = tigetnum("cols");
  capabilities.terminfo_columns = width > 0 ? width : 0;

  // Everything is copied: tparm works on the kept formats without an entry.
  (void)del_curterm(entry);
  if (capabilities.clear.empty() || capabilities.cursor_move_format.empty()) return std::nullopt;
  return capabilities;
}

}  // namespace lpt

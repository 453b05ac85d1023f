#include "platform/console/text.h"

#include <cstdio>

namespace lpt {

std::string number_text(std::int64_t value) {
  if (value < 0) {
    // Built from the unsigned magnitude so the most negative value works too.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    return std::string(1, '-').append(std::to_string(magnitude));
  }
  return std::string(1, ' ').append(std::to_string(value));
}

std::string hex_text(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string trim_right(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string repeat_char(int count, char character) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), character) : std::string();
}

std::vector<std::string> lines_broken_at_blanks(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (text.size() > width) {
    // The last blank that leaves at most `width` characters before it.
    std::size_t blank = text.rfind(' ', width);
    if (blank == std::string_view::npos || blank == 0) {
      // No blank in reach: the word runs on to the next blank (or the end).
      blank = text.find(' ', width);
      if (blank == std::string_view::npos) break;
    }
    lines.emplace_back(text.substr(0, blank));
    text.remove_prefix(blank + 1);
  }
  lines.emplace_back(text);
  return lines;
}

void print_number_line(Console& console, std::int64_t value) {
  console.print_text(number_text(value) + " ");
  console.print_line("");
}

}  // namespace lpt

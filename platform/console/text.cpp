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

void print_number_line(Console& console, std::int64_t value) {
  console.print_text(number_text(value) + " ");
  console.print_line("");
}

}  // namespace lpt

#pragma once
// The items of a comma-separated setting, as LPTSEND_PORT's options are
// written ("sim:phase=3,line=silent", "ftdi:type=232H,in=~2").

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace lpt {

/// One item: as written, and its name and value either side of its first
/// '=' (without one, `name` is the whole item and `value` is empty).
struct OptionItem {
  std::string_view text;
  std::string_view name;
  std::string_view value;
  bool has_value = false;
};

/// The items of `text`, split at every comma, empty ones kept: "a,,b" gives
/// three, "" one empty item. The views point into `text`.
inline std::vector<OptionItem> option_items(std::string_view text) {
  std::vector<OptionItem> items;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t equals = item.find('=');
    items.push_back(
        {item, item.substr(0, equals),
         equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1),
         equals != std::string_view::npos});
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

/// A whole number from 0 that is the whole of `text`, and nothing else
/// (no sign, no blank); none for anything else or past int64's range.
inline std::optional<std::int64_t> option_count(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

}  // namespace lpt

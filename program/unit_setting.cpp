#include "program/unit_setting.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace lpt {

namespace {

struct Suffix {
  std::string_view text;  // lower case
  double nanoseconds;
};

/// Both micro signs: U+00B5 (the keyboard's) and U+03BC (Greek mu).
constexpr Suffix kSuffixes[] = {
    {"ns", 1.0}, {"us", 1e3}, {"\u00b5s", 1e3}, {"\u03bcs", 1e3}, {"ms", 1e6}, {"s", 1e9},
};

/// The unit named by `text` in any case of its ASCII letters; nullptr when
/// none is.
const Suffix* unit_named(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Suffix& candidate : kSuffixes) {
    if (lower == candidate.text) return &candidate;
  }
  return nullptr;
}

PlatformError refused(std::string_view setting, const std::string& why) {
  return PlatformError{ErrorCode::BadFileName,
                       "LPTSEND_UNIT='" + std::string(setting) + "': " + why +
                           "; give a length and its unit, for example LPTSEND_UNIT=25us",
                       "Bad delay unit setting"};
}

}  // namespace

Result<std::int64_t> parse_unit_setting(const char* setting) {
  const std::string_view text = setting != nullptr ? setting : "";
  if (text.empty()) return std::int64_t{0};
  // The number first, then what follows it is the unit.
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (stop == text.data() || !std::isfinite(value)) return refused(text, "not a number");
  if (error != std::errc()) return refused(text, "a number out of range");
  const std::string_view unit = text.substr(static_cast<std::size_t>(stop - text.data()));
  const Suffix* suffix = unit_named(unit);
  if (suffix == nullptr) return refused(text, "no unit (ns, us, ms or s) after the number");
  if (value <= 0.0) return refused(text, "a delay unit must last longer than 0");
  const double nanoseconds = value * suffix->nanoseconds;
  if (nanoseconds < 1.0) return refused(text, "shorter than a nanosecond");
  if (nanoseconds > static_cast<double>(kLongestUnitNs)) {
    return refused(text, "longer than 10ms, the longest unit taken");
  }
  return static_cast<std::int64_t>(std::ceil(nanoseconds));
}

}  // namespace lpt

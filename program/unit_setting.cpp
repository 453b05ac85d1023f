#include "program/unit_setting.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace lpt {

namespace {

struct Suffix {
  std::string_view text;
  double nanoseconds;
};

constexpr Suffix kSuffixes[] = {
    {"ns", 1.0}, {"us", 1e3}, {"\u00b5s", 1e3}, {"ms", 1e6}, {"s", 1e9},
};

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
  const Suffix* suffix = nullptr;
  for (const Suffix& candidate : kSuffixes) {
    // "ns", "us", "ms" before "s": the first that fits is the unit.
    if (text.ends_with(candidate.text)) {
      suffix = &candidate;
      break;
    }
  }
  if (suffix == nullptr) return refused(text, "no unit (ns, us, ms or s)");
  const std::string_view number = text.substr(0, text.size() - suffix->text.size());
  double value = 0.0;
  const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || stop != number.data() + number.size() ||
      !std::isfinite(value)) {
    return refused(text, "not a number before the unit");
  }
  if (value <= 0.0) return refused(text, "a delay unit must last longer than 0");
  const double nanoseconds = value * suffix->nanoseconds;
  if (nanoseconds < 1.0) return refused(text, "shorter than a nanosecond");
  if (nanoseconds > static_cast<double>(kLongestUnitNs)) {
    return refused(text, "longer than 10ms, the longest unit taken");
  }
  return static_cast<std::int64_t>(std::ceil(nanoseconds));
}

}  // namespace lpt

/*
 * Turns the text of a GPIO setting into a chip name, three lines and a bias, or into a refusal
 * that quotes the setting. The text is split in two, then the items of the second part are walked
 * once from left to right: one with a value is an option, any other fills the next free line slot,
 * whose index is its role. Each line is checked against those already stored, so the first fault
 * met is the one reported. No chip is asked here.
 */
#include "platform/linux/gpio/gpio_options.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/option_items.h"

namespace lpt {

namespace {

PlatformError refused(std::string_view text, const std::string& why) {
  return bad_setting("LPTSEND_PORT=gpio:" + std::string(text) + ": " + why + "; write " +
                     kGpioSettingForm);
}

// Empty text is no number, so an empty name does not count as an offset.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

/// The offset an all-digits name stands for; empty when it is too large for
/// any chip (the kernel's offsets are 32-bit).
std::optional<std::uint32_t> offset_of(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // 4294967295 still fits; 4294967296 is reported as out of range and gives no offset.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

/// Two names of one line as far as the text can tell: the same name, or
/// the same offset however written ("17" and "017").
bool same_line(const GpioLineName& a, const GpioLineName& b) {
  // Two offsets too large would both be empty here and compare equal, so the parser refuses such
  // an offset before it compares. "17" and "GPIO17" differ as text even if the chip has them as
  // one line.
  if (a.is_offset() && b.is_offset()) return offset_of(a.name) == offset_of(b.name);
  return a.name == b.name;
}

// AsIs has no spelling: it is what leaving the option out gives.
std::optional<GpioBias> bias_named(std::string_view value) {
  if (value == "pull-up") return GpioBias::PullUp;
  if (value == "pull-down") return GpioBias::PullDown;
  if (value == "disable") return GpioBias::Disabled;
  return std::nullopt;
}

}  // namespace

bool GpioLineName::is_offset() const { return all_digits(name); }

const char* gpio_role_name(GpioRole role) {
  switch (role) {
    case GpioRole::Out: return "OUT";
    case GpioRole::Clock: return "CLOCK";
    case GpioRole::In: return "IN";
  }
  return "?";
}

Result<GpioOptions> parse_gpio_options(std::string_view text) {
  // Searching from the end keeps a chip's own colons: "INT34C5:00:1,2,3" splits into "INT34C5:00"
  // and "1,2,3".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return refused(text, "the chip and the lines are missing");
  GpioOptions options;
  options.chip = std::string(text.substr(0, colon));
  if (options.chip.empty()) return refused(text, "the chip is missing");

  std::size_t lines = 0;
  bool bias_given = false;
  // Lines are counted apart from options, so an option may also stand before or between them.
  for (const OptionItem& option : option_items(text.substr(colon + 1))) {
    const std::string_view item = option.text;
    if (option.has_value) {
      const std::string_view name = option.name;
      const std::string_view value = option.value;
      if (name != "bias") {
        return refused(text, "unknown option '" + std::string(name) + "' (known: bias)");
      }
      if (bias_given) return refused(text, "bias is given twice");
      const std::optional<GpioBias> bias = bias_named(value);
      if (!bias) {
        return refused(text,
                       "bias=" + std::string(value) + " is not pull-up, pull-down or disable");
      }
      options.bias = *bias;
      bias_given = true;
      continue;
    }
    GpioLineName line;
    // One '!' is taken off; "!!17" leaves the name "!17", which is no longer an offset.
    line.active_low = item.starts_with('!');
    line.name = std::string(item.substr(line.active_low ? 1 : 0));
    // Must come before the uses of `lines` below, as an index and as a role: both are valid only
    // up to 2.
    if (lines == options.lines.size()) {
      return refused(text, line.name.empty() ? "an empty item after the three lines"
                                             : "more than three lines ('" + std::string(item) +
                                                   "' would be a fourth)");
    }
    if (line.name.empty()) {
      return refused(text, "the " + std::string(gpio_role_name(static_cast<GpioRole>(lines))) +
                               " line is empty");
    }
    if (line.is_offset() && !offset_of(line.name)) {
      return refused(text, "line offset " + line.name + " is too large");
    }
    // Polarity is not compared, so "17" and "!17" are refused as one line.
    for (std::size_t before = 0; before < lines; ++before) {
      if (same_line(options.lines[before], line)) {
        return refused(text, "line " + line.name + " is named twice (" +
                                 gpio_role_name(static_cast<GpioRole>(before)) + " and " +
                                 gpio_role_name(static_cast<GpioRole>(lines)) + ")");
      }
    }
    options.lines[lines++] = line;
  }
  if (lines < options.lines.size()) {
    return refused(text, "three lines are needed, OUT, CLOCK and IN, and " + std::to_string(lines) +
                             (lines == 1 ? " is" : " are") + " given");
  }
  return options;
}

}  // namespace lpt

#include "device/sim_options.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/option_items.h"

namespace lpt {

namespace {

constexpr const char* kKnownOptions =
    "phase=0..7, line=silent|stuck, bad-reply-at=K, miss-pulse-at=K, flip-received-at=K[:B], "
    "silent-at=K, save=PATH";

/// "K" or "K:B", B a bit number 0 to 7.
std::optional<SimOptions::BitFlip> parse_bit_flip(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::optional<std::int64_t> exchange = option_count(text.substr(0, colon));
  if (!exchange) return std::nullopt;
  if (colon == std::string_view::npos) return SimOptions::BitFlip{*exchange, 0};
  const std::optional<std::int64_t> bit = option_count(text.substr(colon + 1));
  if (!bit || *bit > 7) return std::nullopt;
  return SimOptions::BitFlip{*exchange, static_cast<int>(*bit)};
}

}  // namespace

Result<SimOptions> parse_sim_options(std::string_view text) {
  SimOptions options;
  if (text.empty()) return options;

  const std::string setting = "LPTSEND_PORT=sim:" + std::string(text);
  auto refuse = [&](const std::string& what) {
    return bad_setting(setting + ": " + what + " (known: " + kKnownOptions + ")");
  };

  std::set<std::string, std::less<>> seen;
  for (const OptionItem& item : option_items(text)) {
    const std::string_view name = item.name;
    const std::string_view value = item.value;
    const std::string bad_value = "bad value in option '" + std::string(item.text) + "'";

    if (item.text.empty()) return refuse("empty option");
    // The last of two would win unseen: a setting says each thing once.
    if (!seen.insert(std::string(name)).second) {
      return refuse("option '" + std::string(name) + "' given twice");
    }
    if (name == "phase") {
      const std::optional<std::int64_t> phase = option_count(value);
      if (!phase || *phase > 7) return refuse(bad_value);
      options.phase = static_cast<int>(*phase);
    } else if (name == "line") {
      if (value == "silent") {
        options.line = SimOptions::Line::Silent;
      } else if (value == "stuck") {
        options.line = SimOptions::Line::Stuck;
      } else {
        return refuse(bad_value);
      }
    } else if (name == "bad-reply-at" || name == "miss-pulse-at" || name == "silent-at") {
      const std::optional<std::int64_t> exchange = option_count(value);
      if (!exchange) return refuse(bad_value);
      (name == "bad-reply-at"    ? options.bad_reply_at
       : name == "miss-pulse-at" ? options.miss_pulse_at
                                 : options.silent_at) = exchange;
    } else if (name == "flip-received-at") {
      const std::optional<SimOptions::BitFlip> flip = parse_bit_flip(value);
      if (!flip) return refuse(bad_value);
      options.flip_received_at = flip;
    } else if (name == "save") {
      if (value.empty()) return refuse(bad_value);
      options.save_path = std::string(value);
    } else {
      return refuse("unknown option '" + std::string(name) + "'");
    }
  }
  return options;
}

}  // namespace lpt

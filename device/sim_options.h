#pragma once
// The simulated device's settings: the text after "sim:" in LPTSEND_PORT.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

struct SimOptions {
  /// Clock pulses the device has counted of its current byte before the
  /// first handshake attempt, 0 to 7. Each attempt gives nine pulses, so the
  /// device links at attempt 8 - phase; the default 7 links at attempt 1.
  int phase = 7;
  /// What status bit 5 shows: the device's bit, always low (a missing
  /// device) or always high (a shorted line).
  enum class Line { Normal, Silent, Stuck };
  Line line = Line::Normal;
  /// Once linked, exchange K (0-based) is answered with a wrong value.
  std::optional<std::int64_t> bad_reply_at;
  /// Once linked, the device misses the first clock pulse of its exchange K
  /// (0-based) and stays a pulse behind from then on.
  std::optional<std::int64_t> miss_pulse_at;
  /// Where every byte received once linked is saved; empty: not saved.
  std::string save_path;
};

/// Parses comma-separated options: phase=0..7, line=silent|stuck,
/// bad-reply-at=K, miss-pulse-at=K (K a whole number from 0), save=PATH
/// (PATH may not contain a comma). "" gives the defaults; a later option
/// overrides an earlier one of the same name. An unknown, empty or
/// malformed option is a PlatformError (BadFileName) whose location names
/// the setting and the option.
Result<SimOptions> parse_sim_options(std::string_view text);

}  // namespace lpt

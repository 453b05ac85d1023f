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
  /// device, which never links and takes nothing) or always high (a shorted
  /// line: the device hears the PC, links and takes bytes, unheard).
  enum class Line { Normal, Silent, Stuck };
  Line line = Line::Normal;
  /// Once linked, exchange K (0-based) is answered with a wrong value.
  std::optional<std::int64_t> bad_reply_at;
  /// Once linked, the device misses the first clock pulse of its exchange K
  /// (0-based) and stays a pulse behind from then on.
  std::optional<std::int64_t> miss_pulse_at;
  /// Once linked, the byte the device takes at its exchange K arrives with
  /// bit B inverted (0 the least significant, the last on the wire). The
  /// device answers as usual, so the PC cannot tell; the record shows it.
  struct BitFlip {
    std::int64_t exchange = 0;
    int bit = 0;
    bool operator==(const BitFlip&) const = default;
  };
  std::optional<BitFlip> flip_received_at;
  /// Once linked, the device is gone from its exchange K on (K = 0: right
  /// after the handshake), as with its power lost or the cable pulled: from
  /// the falling edge that would present that exchange's first bit, status
  /// bit 5 reads low for good, and it takes no more bytes.
  std::optional<std::int64_t> silent_at;
  /// Where every byte received once linked is saved; empty: not saved.
  std::string save_path;
};

/// Parses comma-separated options: phase=0..7, line=silent|stuck,
/// bad-reply-at=K, miss-pulse-at=K, flip-received-at=K or
/// flip-received-at=K:B (B 0..7, 0 when left out), silent-at=K (K a whole
/// number from 0), save=PATH (PATH may not contain a comma). "" gives the defaults; a later option
/// overrides an earlier one of the same name. An unknown, empty or
/// malformed option is a PlatformError (BadFileName) whose message names
/// the setting and the option.
Result<SimOptions> parse_sim_options(std::string_view text);

}  // namespace lpt

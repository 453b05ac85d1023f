#pragma once
// The co-simulated AVR's settings: the text after "avr:" in LPTSEND_PORT,
// "FIRMWARE.elf[,OPTION...]".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

/// One pin of the ATmega328P: its port letter ('B', 'C' or 'D') and bit.
struct AvrPin {
  char port = 'D';
  int bit = 0;
  bool operator==(const AvrPin&) const = default;
};

struct AvrOptions {
  /// The firmware, an ELF file for the ATmega328P.
  std::string firmware_path;
  /// The firmware's pins for the PC's data out, the clock and the device's
  /// bit (the reference firmware's by default: Arduino D4, D2 and D5).
  AvrPin out{'D', 4};
  AvrPin clock{'D', 2};
  AvrPin in{'D', 5};
  /// Core cycles a delay unit lasts (160: 10 us at 16 MHz).
  std::int64_t cycles_per_unit = 160;
  /// Clock pulses given before the run, data out low, so the firmware has
  /// counted them when the bring-up starts (0 to 7).
  int phase = 0;
  /// Where every byte out of the firmware's UART goes; empty: nowhere.
  std::string save_path;
};

/// The longest unit accepted, in cycles (10 ms at 16 MHz).
inline constexpr std::int64_t kMaxAvrCyclesPerUnit = 160'000;

/// A pin by its port bit ("PD2") or its Arduino Uno or Nano name ("D2",
/// "A0"); the crystal and reset pins are none of them. False when unknown.
bool parse_avr_pin(std::string_view name, AvrPin& pin);
/// "PD2", for messages.
std::string avr_pin_name(AvrPin pin);

/// Parses "FIRMWARE.elf[,out=PIN][,clock=PIN][,in=PIN][,cycles=N]
/// [,phase=0..7][,save=PATH]" (neither path may contain a comma; N from 1
/// to kMaxAvrCyclesPerUnit; the three pins different). An empty firmware
/// path, an unknown, empty, repeated or malformed option or an unknown pin is a
/// PlatformError (BadFileName) naming the setting and what is accepted.
/// Whether the file exists is known at the port's open.
Result<AvrOptions> parse_avr_options(std::string_view text);

}  // namespace lpt

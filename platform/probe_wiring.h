#pragma once
// What the cable check shows of an adapter: every line the link uses, where
// it is (a DB-25 pin, a GPIO line, a chip's bit), its register bit and
// whether the bit reads inverted. Each adapter gives its own; a parallel
// port's is here, shared by every adapter on DB-25 pins.

#include <cstddef>
#include <string>
#include <vector>

namespace lpt {

/// One line as the probe shows it.
struct ProbeLine {
  /// Where it is: "pin 12", "line GPIO22".
  std::string place;
  /// Its name or use: "PaperOut", "data in".
  std::string name;
  /// Its register bit (status for inputs, data for outputs).
  int bit = 0;
  /// The register bit reads the opposite of the line's level.
  bool inverted = false;
  std::string note;
};

/// The lines an adapter has for the probe, and how the keys drive them.
struct ProbeWiring {
  std::vector<ProbeLine> inputs;
  std::vector<ProbeLine> outputs;
  std::vector<std::string> key_rows;
};

/// The longest place a row shows ("line " and a long GPIO line name are
/// cut there), half a 79-column row.
inline constexpr std::size_t kProbePlaceWidth = 39;

/// A parallel port's: the five status inputs, pins 15, 13, 12, 10 and 11
/// (bits 3 to 7; pin 12 marked as the device's data line, pin 11 (Busy) as
/// reading inverted, its level shown as the pin's), and pins 2 (data out,
/// bit 0) and 3 (clock, bit 1).
const ProbeWiring& parallel_port_wiring();

}  // namespace lpt

#pragma once
// The text of the cable check: every line the link uses, where it is (a
// DB-25 pin, a GPIO line), its register bit and level. Each row fits in 79
// columns.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/linux/gpio/gpio_options.h"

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

/// A parallel port's: the five status inputs, pins 15, 13, 12, 10 and 11
/// (bits 3 to 7; pin 12 marked as the device's data line, pin 11 (Busy) as
/// reading inverted, its level shown as the pin's), and pins 2 (data out,
/// bit 0) and 3 (clock, bit 1).
const ProbeWiring& parallel_port_wiring();

/// GPIO lines as `options` names them: IN (status bit 5), OUT (data bit 0)
/// and CLOCK (data bit 1); an active-low line's level is shown as the
/// inverse of its bit.
ProbeWiring gpio_wiring(const GpioOptions& options);

/// An FTDI chip's bits as `options` puts the lines on them, with the
/// loopback check's key.
ProbeWiring ftdi_wiring(const FtdiOptions& options);

/// "lptsend-probe VERSION: cable check on DESCRIPTION".
std::string probe_title(const std::string& port_description);

/// "Inputs, status register 0xD8:" ("Input" for one) and a row per input.
std::vector<std::string> probe_input_rows(std::uint8_t status,
                                          const ProbeWiring& wiring = parallel_port_wiring());

/// "Outputs, data register 0x00:" and a row per output.
std::vector<std::string> probe_output_rows(std::uint8_t data,
                                           const ProbeWiring& wiring = parallel_port_wiring());

/// How the keys drive the outputs, for the live display.
std::vector<std::string> probe_key_rows(const ProbeWiring& wiring = parallel_port_wiring());

/// The data register after `key` ("2" toggles data out, "3" the clock, "0"
/// sets both low); `data` unchanged for any other key.
std::uint8_t probe_data_after_key(const std::string& key, std::uint8_t data);

}  // namespace lpt

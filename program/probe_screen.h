#pragma once
// The text of the cable check: every line the link uses, where it is (a
// DB-25 pin, a GPIO line), its register bit and level. Each row fits in 79
// columns.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/probe_wiring.h"

namespace lpt {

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

#pragma once
// The text of the cable check: every pin the link uses, with its DB-25 pin
// number, register bit and level. Each row fits in 79 columns.

#include <cstdint>
#include <string>
#include <vector>

namespace lpt {

/// "lptsend-probe VERSION: cable check on DESCRIPTION".
std::string probe_title(const std::string& port_description);

/// "Inputs, status register 0xD8:" and one row per status input: pins 15,
/// 13, 12, 10 and 11 (bits 3 to 7). Pin 12 is marked as the device's data
/// line; pin 11 (Busy) as reading inverted, its level shown as the pin's.
std::vector<std::string> probe_input_rows(std::uint8_t status);

/// "Outputs, data register 0x00:" and rows for pin 2 (data out, bit 0) and
/// pin 3 (clock, bit 1).
std::vector<std::string> probe_output_rows(std::uint8_t data);

/// How the keys drive the outputs, for the live display.
std::vector<std::string> probe_key_rows();

/// The data register after `key` ("2" toggles data out, "3" the clock, "0"
/// sets both low); `data` unchanged for any other key.
std::uint8_t probe_data_after_key(const std::string& key, std::uint8_t data);

}  // namespace lpt

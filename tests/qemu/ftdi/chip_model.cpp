#include "chip_model.h"

#include <array>

namespace ftdi_fake {

namespace {

// FIFO sizes as pyftdi's table gives them from the datasheets (host view:
// host-to-chip first). The FT2232H is posed with its interface A only.
constexpr std::array<ChipModel, 3> kChips{{
    {"ft232h", "FT232H fake", 0x6014, 0x0900, 512, 1024, 1024, true},
    {"ft2232h", "FT2232H fake", 0x6010, 0x0700, 512, 4096, 4096, true},
    {"ft232r", "FT232R fake", 0x6001, 0x0600, 64, 256, 128, false},
}};

// The divisor's eighths from its 3-bit code: libftdi's frac_code table
// {0, 3, 2, 4, 1, 5, 6, 7} (eighths -> code) read backwards.
constexpr std::array<int, 8> kEighthsOfCode{0, 4, 2, 1, 3, 5, 6, 7};

}  // namespace

std::optional<ChipModel> chip_named(std::string_view name) {
  for (const ChipModel& chip : kChips) {
    if (name == chip.name) return chip;
  }
  return std::nullopt;
}

std::string chip_names() {
  std::string names;
  for (const ChipModel& chip : kChips) {
    if (!names.empty()) names += ", ";
    names += chip.name;
  }
  return names;
}

BaudSetting decode_baud(const ChipModel& chip, std::uint16_t value, std::uint16_t index) {
  const int whole = value & 0x3FFF;
  int code = (value >> 14) & 3;
  const int high_code_bit = chip.h_series ? (index >> 8) & 1 : index & 1;
  code |= high_code_bit << 2;

  BaudSetting setting;
  setting.divisor = whole + kEighthsOfCode[code] / 8.0;
  // Two encodings stand for the divisors below 2: 0 is 1, and 1 is 1.5.
  if (whole == 0 && code == 0) setting.divisor = 1.0;
  if (whole == 1 && code == 0) setting.divisor = 1.5;

  const bool twelve_mhz = chip.h_series && (index & 0x0200) != 0;
  setting.reference_hz = twelve_mhz ? 12e6 : 3e6;
  setting.baud = setting.reference_hz / setting.divisor;
  // Bit-bang ticks: 5 x the baud rate from the 12 MHz reference (60 MHz /
  // divisor), 16 x from the 3 MHz one (48 MHz / divisor).
  setting.ticks_per_second = setting.baud * (twelve_mhz ? 5.0 : 16.0);
  return setting;
}

}  // namespace ftdi_fake

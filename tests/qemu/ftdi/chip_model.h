#pragma once
// The FTDI chips the fake can pose as: what the host sees of each (product
// id, bcdDevice, packet size, FIFO sizes) and how each turns the divisor of
// a SET_BAUDRATE request into its bit-bang byte clock. CHIP-NOTES.md gives
// the sources.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftdi_fake {

struct ChipModel {
  const char* name;               ///< command-line name: "ft232h", "ft2232h", "ft232r"
  const char* product;            ///< default product string
  std::uint16_t product_id;       ///< idProduct under FTDI's vendor id 0x0403
  std::uint16_t bcd_device;       ///< the release number libftdi reads the chip type from
  std::uint16_t hs_packet;        ///< bulk wMaxPacketSize at high speed (the FT232R has none: 64)
  std::size_t host_to_chip_fifo;  ///< bytes the chip buffers from OUT packets
  std::size_t chip_to_host_fifo;  ///< samples the chip buffers for IN packets
  bool h_series;                  ///< divisor with the 120 MHz / 10 option and wIndex high byte
};

/// The chip of that command-line name; nullopt for an unknown name.
std::optional<ChipModel> chip_named(std::string_view name);

/// What a SET_BAUDRATE request (bRequest 3) selects on `chip`.
struct BaudSetting {
  double divisor = 0;           ///< the divisor, fractional eighths included
  double reference_hz = 0;      ///< 3 MHz, or 12 MHz on an -H chip with wIndex bit 9
  double baud = 0;              ///< reference_hz / divisor: the UART rate
  double ticks_per_second = 0;  ///< the bit-bang byte clock this gives (5 or 16 x baud)
};

/// Decodes wValue/wIndex as libftdi and the kernel's ftdi_sio encode them:
/// wValue bits 0-13 the whole divisor, 14-15 and (H: wIndex bit 8, others:
/// wIndex bit 0) the eighths code, H: wIndex bit 9 the 12 MHz reference.
BaudSetting decode_baud(const ChipModel& chip, std::uint16_t value, std::uint16_t index);

/// "ft232h, ft2232h, ft232r", for usage texts.
std::string chip_names();

}  // namespace ftdi_fake

#pragma once
// The parallel port's two registers, one byte wide each.

#include <cstdint>

namespace lpt {

/// Register addresses as the link code names them. Backends map them onto
/// whatever adapter they drive; these are the first adapter's addresses.
inline constexpr std::uint16_t data_port = 0x378;
inline constexpr std::uint16_t status_port = 0x379;

class Port {
 public:
  virtual ~Port() = default;
  /// Writes the low 8 bits of `value` to the register at `address` at once.
  virtual void port_out(std::uint16_t address, std::uint8_t value) = 0;
  /// Reads one byte from the register at `address` at once.
  virtual std::uint8_t port_in(std::uint16_t address) = 0;
};

}  // namespace lpt

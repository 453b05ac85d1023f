#pragma once
// An adapter that can drive the link's pins: the parallel port as the
// operating system lends it (ppdev, direct I/O) or the simulated device.

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace lpt {

/// Which register bits carry the link's signals, as masks (one bit each):
/// data out and clock in the data register, data in in the status register.
/// The link's wiring table supplies them.
struct LinkPins {
  std::uint8_t data_out;
  std::uint8_t clock;
  std::uint8_t data_in;
};

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  /// Opens and claims the adapter. Called once, at the first port access.
  virtual Status open() = 0;
  /// Drives the data register (DB-25 pins 2 to 9).
  virtual Status write_data(std::uint8_t value) = 0;
  /// Samples the status register (pins 10 to 13 and 15).
  virtual Result<std::uint8_t> read_status() = 0;
  /// Leaves every data line low (the clock with them) and gives the adapter
  /// back. Safe to call more than once, and after a failed or missing open.
  virtual void release() = 0;
  /// What is being driven, for screens and error locations ("/dev/parport0").
  virtual std::string describe() const = 0;
};

}  // namespace lpt

#pragma once
// The link's wiring on the parallel port (DB-25 connector).
//
//   signal     register bit            DB-25 pin  direction
//   data out   data_port bit 0         2          PC -> device, 1 = high
//   clock      data_port bit 1         3          PC -> device, high while sampled
//   data in    status_port bit 5       12         device -> PC (paper-end line)
//   ground     -                       18 to 25
//
// Data bits 2 to 7 (pins 4 to 9) are held low during every exchange.

#include <cstdint>

#include "platform/port_backend.h"

namespace lpt::pins {

inline constexpr std::uint8_t kDataOut = 1u << 0;
inline constexpr std::uint8_t kClock = 1u << 1;
inline constexpr int kDataInBit = 5;
inline constexpr std::uint8_t kDataIn = 1u << kDataInBit;

/// The masks above, for the adapters that name the signals (signal trace).
inline constexpr LinkPins kLinkPins{kDataOut, kClock, kDataIn};

/// Written once at initialisation, before the first clock pulse (data bit 3).
inline constexpr std::uint8_t kInitialData = 8;

}  // namespace lpt::pins

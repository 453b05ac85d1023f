#pragma once
// The direct I/O adapter's setting: the base address after "io:" in
// LPTSEND_PORT. Knows no operating system (the adapter_options layer).

#include <cstdint>
#include <string_view>

#include "platform/error.h"

namespace lpt {

/// The registers from BASE: data, status, control.
inline constexpr unsigned kIoRegisterCount = 3;
/// The highest base whose three registers fit in the 16-bit I/O space.
inline constexpr std::uint32_t kHighestIoBase = 0xFFFF - (kIoRegisterCount - 1);
/// Below this the I/O space belongs to the motherboard's own controllers
/// (DMA, interrupts, timer, keyboard); no parallel port lives there.
inline constexpr std::uint32_t kLowestIoBase = 0x100;

/// The base address of "io:TEXT": hexadecimal with 0x ("0x378", "0xD010"),
/// from kLowestIoBase to kHighestIoBase. A bare number is refused rather
/// than guessed at ("378" would be decimal 0x17A).
Result<std::uint16_t> parse_io_base(std::string_view text);

}  // namespace lpt

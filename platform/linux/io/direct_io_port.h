#pragma once
// Direct port I/O (LPTSEND_PORT=io:0xBASE): the port's registers reached
// with the processor's in/out instructions after the kernel's ioperm.
//
// The logic lives here for every build; only x86 builds have the real
// instructions (platform/linux/io/x86), so elsewhere the port is refused before
// it is made.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/linux/system/privileges.h"
#include "platform/port.h"

namespace lpt {

/// The registers from BASE: data, status, control.
inline constexpr unsigned kIoRegisterCount = 3;
/// The highest base whose three registers fit in the 16-bit I/O space.
inline constexpr std::uint32_t kHighestIoBase = 0xFFFF - (kIoRegisterCount - 1);
/// Below this the I/O space belongs to the motherboard's own controllers
/// (DMA, interrupts, timer, keyboard); no parallel port lives there.
inline constexpr std::uint32_t kLowestIoBase = 0x100;

/// The processor's port instructions and the kernel's permission for them.
/// out/in must be async-signal-safe (they are single instructions).
class PortInstructions {
 public:
  virtual ~PortInstructions() = default;
  /// ioperm(first, count, on): 0 or the errno value.
  virtual int permit(std::uint16_t first, unsigned count, bool on) = 0;
  virtual void out(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t in(std::uint16_t port) = 0;
};

/// The base address of "io:TEXT": hexadecimal with 0x ("0x378", "0xD010"),
/// from kLowestIoBase to kHighestIoBase. A bare number is refused rather
/// than guessed at ("378" would be decimal 0x17A).
Result<std::uint16_t> parse_io_base(std::string_view text);

/// The port at `base` on the given calls (all owned). open() asks the
/// kernel for the three registers, then gives up set-ID privilege for good
/// before anything else happens.
std::unique_ptr<Port> make_direct_io_port(std::uint16_t base, std::unique_ptr<PortInstructions> io,
                                          std::unique_ptr<IdentityCalls> identity);

}  // namespace lpt

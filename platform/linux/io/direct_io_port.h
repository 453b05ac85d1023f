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

#include "platform/linux/io/io_options.h"
#include "platform/linux/system/privileges.h"
#include "platform/port.h"

namespace lpt {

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

/// The port at `base` on the given calls (all owned). open() asks the
/// kernel for the three registers, then gives up set-ID privilege for good
/// before anything else happens.
std::unique_ptr<Port> make_direct_io_port(std::uint16_t base, std::unique_ptr<PortInstructions> io,
                                          std::unique_ptr<IdentityCalls> identity);

}  // namespace lpt

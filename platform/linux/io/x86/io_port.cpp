// Direct port I/O on x86: the in/out instructions, allowed by ioperm.
#include "platform/linux/io/io_port.h"

#include <sys/io.h>

#include <cerrno>

#include "platform/linux/io/direct_io_port.h"

namespace lpt {

namespace {

class X86PortInstructions final : public PortInstructions {
 public:
  int permit(std::uint16_t first, unsigned count, bool on) override {
    return ::ioperm(first, count, on ? 1 : 0) == 0 ? 0 : errno;
  }
  void out(std::uint16_t port, std::uint8_t value) override { ::outb(value, port); }
  std::uint8_t in(std::uint16_t port) override { return ::inb(port); }
};

}  // namespace

Result<std::unique_ptr<Port>> make_io_port(std::uint16_t base) {
  return make_direct_io_port(base, std::make_unique<X86PortInstructions>(),
                             make_system_identity_calls());
}

}  // namespace lpt

// Direct port I/O on x86: the in/out instructions, allowed by ioperm.
#include "platform/io_port_backend.h"

#include <sys/io.h>

#include <cerrno>

#include "platform/linux/direct_io_backend.h"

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

Result<std::unique_ptr<PortBackend>> make_io_backend(std::string_view base_text) {
  Result<std::uint16_t> base = parse_io_base(base_text);
  if (!base.ok()) return base.error();
  return make_direct_io_backend(base.value(), std::make_unique<X86PortInstructions>(),
                                make_system_identity_calls());
}

}  // namespace lpt

#include "platform/linux/avr/avr_core.h"

namespace lpt {

bool avr_simulation_built() { return false; }

Result<std::unique_ptr<AvrCore>> make_avr_core(const std::string& elf_path, ByteSink* uart) {
  (void)uart;
  return PlatformError{ErrorCode::DeviceUnavailable,
                       "running the firmware " + elf_path +
                           ": this lptsend is built without simavr; install libsimavr-dev and "
                           "libelf-dev and build it again (cmake -DLPTSEND_AVR=ON)"};
}

}  // namespace lpt

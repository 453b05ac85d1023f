// The FTDI adapter in a build without libftdi1 (not found by pkg-config, or
// a static build): every ftdi: setting is refused with the way to get one.

#include "platform/linux/ftdi/ftdi_calls.h"

namespace lpt {

Result<std::unique_ptr<FtdiCalls>> make_libftdi_calls() {
  return PlatformError{ErrorCode::DeviceUnavailable,
                       "this lptsend was built without libftdi1: install libftdi1-dev and "
                       "rebuild (a static build, LPTSEND_STATIC, has no FTDI adapter)"};
}

}  // namespace lpt

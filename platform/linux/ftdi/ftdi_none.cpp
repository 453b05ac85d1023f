// The FTDI adapter in a build without libftdi1 (LPTSEND_FTDI=OFF, AUTO when
// pkg-config found none, or a static build): every ftdi: setting is refused
// with the way to get one.

#include "platform/linux/ftdi/ftdi_calls.h"

namespace lpt {

Result<std::unique_ptr<FtdiCalls>> make_libftdi_calls() {
  return PlatformError{ErrorCode::DeviceUnavailable,
                       "this lptsend was built without libftdi1: install libftdi1-dev and "
                       "rebuild (a static build, LPTSEND_STATIC, or LPTSEND_FTDI=OFF has no FTDI "
                       "adapter)"};
}

}  // namespace lpt

#pragma once
// What the ppdev backend tells the user when the kernel refuses a step:
// the cause and what to do about it.

#include <string>

#include "platform/error.h"

namespace lpt {

/// The steps of taking a ppdev port, in order.
enum class PpdevStep { Open, Exclusive, Claim, SetMode, SetDirection, WriteData, ReadStatus };

/// The refusal of `step` on `device_path` with `errno_value`. `group` is the
/// group owning the device file ("" when unknown), used in the advice for a
/// permission refusal.
PlatformError ppdev_refusal(PpdevStep step, int errno_value, const std::string& device_path,
                            const std::string& group);

}  // namespace lpt

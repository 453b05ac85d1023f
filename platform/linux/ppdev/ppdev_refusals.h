#pragma once
// What the ppdev backend tells the user when the kernel refuses a step:
// the cause and what to do about it.

#include <string>

#include "platform/error.h"
#include "platform/linux/ppdev/ppdev_calls.h"

namespace lpt {

/// The steps of taking a ppdev port, in order.
enum class PpdevStep { Open, Exclusive, Claim, SetMode, SetDirection, WriteData, ReadStatus };

/// The refusal of `step` on `device_path` with `errno_value`, from what
/// `node` says the file is: a path that is no ppdev device at all is told
/// as such; a permission refusal names the device's group, or says that its
/// group has no access and how to give it one. For `default_port` (the
/// setting was left unset) a missing port also points to the simulated
/// device and lists the adapters present.
PlatformError ppdev_refusal(PpdevStep step, int errno_value, const std::string& device_path,
                            const DeviceNode& node, bool default_port);

}  // namespace lpt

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
/// group has no access and how to give it one. A missing port, or a node no
/// driver answers for, ends with what `missing_port` says of this machine
/// (for `default_port`, the setting left unset, the alternatives too).
PlatformError ppdev_refusal(PpdevStep step, int errno_value, const std::string& device_path,
                            const DeviceNode& node, bool default_port,
                            const MissingPortAdvice& missing_port);

}  // namespace lpt

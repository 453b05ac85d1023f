#pragma once
// What the GPIO adapter tells the user when a chip or a line cannot be
// had: the cause and what to do about it.

#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/linux/files/device_node.h"
#include "platform/linux/gpio/gpio_options.h"

namespace lpt {

/// The steps of taking GPIO lines, in order, and the accesses of a run.
enum class GpioStep {
  OpenChip,
  ChipInfo,
  LineInfo,
  RequestOutputs,
  RequestInput,
  SetValues,
  GetValues
};

/// What a refusal can tell beyond the errno, each "" when not known.
struct GpioRefusalFacts {
  explicit GpioRefusalFacts(std::string what) : object(std::move(what)) {}
  /// The object of the step: "/dev/gpiochip0", "line 17 of /dev/gpiochip0",
  /// "OUT and CLOCK (lines 17, 27) of /dev/gpiochip0".
  std::string object;
  /// EACCES, EPERM: the chip's device file and what it is (its group, its
  /// mode).
  std::string chip_path;
  DeviceNode node;
  /// ENOENT on opening: the chips there are (list_gpio_chips).
  std::string chips;
  /// EBUSY on a request: who holds which of the lines, as a sentence
  /// ("Line 17 (GPIO17) is in use by 'sysfs'").
  std::string holders;
};

/// The kernel's refusal of `step` with `errno_value`.
PlatformError gpio_refusal(GpioStep step, int errno_value, const GpioRefusalFacts& facts);

/// No chip of /dev/gpiochip* is labelled (or named) `chip`; `chips` lists
/// those there are ("" for none).
PlatformError gpio_no_chip_labelled(const std::string& chip, const std::string& chips);

/// The chip at `chip_path` (`chip_label`) has no line `line` for `role`;
/// `lines` lists those it has.
PlatformError gpio_missing_line(const GpioLineName& line, GpioRole role,
                                const std::string& chip_path, const std::string& chip_label,
                                const std::string& lines);

/// Two roles' lines, `first` and `second` as named, are one line, `offset`.
PlatformError gpio_same_line(GpioRole first_role, const GpioLineName& first, GpioRole second_role,
                             const GpioLineName& second, unsigned offset,
                             const std::string& chip_path);

}  // namespace lpt

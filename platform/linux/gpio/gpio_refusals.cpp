/*
 * Words the refusals of the GPIO adapter: what was being done, to what, why it failed and, where
 * the cause is recognised, what to do about it. gpio_refusal chooses by step first and errno
 * second, since one errno means different things at different steps; pairs it does not single out
 * go to errno_error. The other functions offered to callers word what a search of the chips or
 * lines found, so they take no errno. The facts have to be gathered by the caller beforehand, as
 * nothing here asks the system.
 */
#include "platform/linux/gpio/gpio_refusals.h"

#include <cerrno>
#include <cstring>

namespace lpt {

namespace {

const char* operation(GpioStep step) {
  switch (step) {
    case GpioStep::OpenChip: return "opening";
    case GpioStep::ChipInfo: return "reading the chip information of";
    case GpioStep::LineInfo: return "reading the line information of";
    case GpioStep::RequestOutputs: return "requesting as outputs";
    case GpioStep::RequestInput: return "requesting as an input";
    case GpioStep::SetValues: return "setting";
    case GpioStep::GetValues: return "reading";
  }
  return "using";
}

// Empty `chips` is read as "there are none", so a caller that leaves the list out makes the
// message say so.
std::string chips_advice(const std::string& chips) {
  if (chips.empty()) {
    return "There is no GPIO chip here at all (no /dev/gpiochip*): the board's GPIO driver is "
           "not loaded, or the kernel lacks the GPIO character device (CONFIG_GPIO_CDEV)";
  }
  return "The GPIO chips here: " + chips +
         ". Name one by its path, its name (gpiochip0) or its label";
}

std::string permission_advice(const std::string& path, const DeviceNode& node) {
  return device_permission_advice(
      path, node, "gpio",
      "give a group access to the GPIO chips with a udev rule, as lptsend's "
      "60-lptsend-gpio.rules does (SUBSYSTEM==\"gpio\", KERNEL==\"gpiochip*\", GROUP=\"gpio\", "
      "MODE=\"0660\", in /etc/udev/rules.d/, then udevadm trigger), and be a member of that "
      "group (usermod -aG gpio USER, then log in again)");
}

std::string busy_advice(const std::string& holders) {
  // `holders` opens the sentence as it stands; the general wording serves when no holder could be
  // named.
  const std::string who =
      holders.empty() ? "Another program or driver holds one of the lines" : holders;
  return who +
         ": end that program (another lptsend, gpioset, gpiomon), or choose other lines; a line "
         "a kernel driver holds (from the device tree, or exported in /sys/class/gpio) cannot "
         "be had until it lets it go";
}

// The errnos taken to mean that the file or kernel does not know the request. The caller's step
// decides which: at ChipInfo the file is no GPIO chip, at LineInfo the chip has already answered
// once, so the kernel lacks the newer interface.
bool is_unknown_request(int e) { return e == ENOTTY || e == EINVAL; }

}  // namespace

PlatformError gpio_refusal(GpioStep step, int errno_value, const GpioRefusalFacts& facts) {
  const std::string what = std::string(operation(step)) + " " + facts.object;
  // Ends as a full sentence so that advice can follow. errno_error is given `what` instead,
  // together with the errno itself.
  const std::string said = what + ": " + std::strerror(errno_value) + ". ";
  const bool permission = errno_value == EACCES || errno_value == EPERM;
  switch (step) {
    case GpioStep::OpenChip:
      // All three count as an absent chip, so the answer is the list of those present.
      if (errno_value == ENOENT || errno_value == ENODEV || errno_value == ENXIO) {
        return {ErrorCode::DeviceUnavailable, said + chips_advice(facts.chips)};
      }
      if (permission) {
        return {ErrorCode::PermissionDenied, said + permission_advice(facts.chip_path, facts.node)};
      }
      break;
    case GpioStep::ChipInfo:
      if (is_unknown_request(errno_value)) {
        return {ErrorCode::DeviceIoError,
                said + "This is not a GPIO chip: name a /dev/gpiochipN, a chip name or a label"};
      }
      break;
    case GpioStep::LineInfo:
      if (is_unknown_request(errno_value)) {
        return {ErrorCode::DeviceIoError,
                said +
                    "This kernel lacks version 2 of the GPIO character device, which lptsend "
                    "uses: Linux 5.10 or later is needed"};
      }
      break;
    // Both requests share their causes; only the advice for EINVAL depends on the direction,
    // because a bias is set on the input request alone.
    case GpioStep::RequestOutputs:
    case GpioStep::RequestInput:
      if (errno_value == EBUSY)
        return {ErrorCode::DeviceUnavailable, said + busy_advice(facts.holders)};
      if (errno_value == EINVAL) {
        return {ErrorCode::DeviceIoError,
                said + (step == GpioStep::RequestOutputs
                            ? "The chip cannot drive one of these lines as an output (an "
                              "input-only line?): choose other lines"
                            : "The chip refused the line as an input with these settings: leave "
                              "out bias= or choose another line")};
      }
      if (permission) {
        return {ErrorCode::PermissionDenied, said + permission_advice(facts.chip_path, facts.node)};
      }
      break;
    case GpioStep::SetValues:
    case GpioStep::GetValues: {
      // The text comes from errno_error but its code is replaced: once the lines are held, a
      // failed access is an I/O error whatever the errno, even EACCES.
      PlatformError failed = errno_error(errno_value, what);
      failed.code = ErrorCode::DeviceIoError;
      return failed;
    }
  }
  return errno_error(errno_value, what);
}

PlatformError gpio_no_chip_labelled(const std::string& chip, const std::string& chips) {
  return {ErrorCode::DeviceUnavailable, "looking for the GPIO chip '" + chip +
                                            "': no chip has that label or name. " +
                                            chips_advice(chips)};
}

// The name is shown without its '!', as polarity plays no part in finding a line.
PlatformError gpio_missing_line(const GpioLineName& line, GpioRole role,
                                const std::string& chip_path, const std::string& chip_label,
                                const std::string& lines) {
  const std::string chip = chip_path + " ('" + chip_label + "')";
  const std::string why = line.is_offset() ? "the chip has no line of that offset"
                                           : "the chip has no line of that name";
  return {ErrorCode::DeviceUnavailable, "finding line " + line.name + " (" + gpio_role_name(role) +
                                            ") on " + chip + ": " + why + ". Its lines: " + lines};
}

// Needed besides the parser's check for duplicates: "17" and "GPIO17" pass that as different texts
// and prove to be one line only when both have become offsets.
PlatformError gpio_same_line(GpioRole first_role, const GpioLineName& first, GpioRole second_role,
                             const GpioLineName& second, unsigned offset,
                             const std::string& chip_path) {
  return {ErrorCode::DeviceUnavailable,
          "finding the lines on " + chip_path + ": " + gpio_role_name(first_role) + " (" +
              first.name + ") and " + gpio_role_name(second_role) + " (" + second.name +
              ") are the same line, " + std::to_string(offset) + ". Name three different lines"};
}

}  // namespace lpt

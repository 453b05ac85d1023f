#include "platform/linux/ppdev/ppdev_refusals.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/files/read_only_open.h"

namespace lpt {

namespace {

const char* operation(PpdevStep step) {
  switch (step) {
    case PpdevStep::Open: return "opening";
    case PpdevStep::Exclusive: return "asking for exclusive use of";
    case PpdevStep::Claim: return "claiming";
    case PpdevStep::SetMode: return "setting compatibility mode on";
    case PpdevStep::SetDirection: return "setting the data lines to output on";
    case PpdevStep::WriteData: return "writing the data register of";
    case PpdevStep::ReadStatus: return "reading the status register of";
  }
  return "using";
}

std::string missing_port_advice() {
  return "There is no such port, or the ppdev module is not loaded: run 'modprobe ppdev' "
         "(a PCI or PCIe card may also need the parport_pc driver bound to it)";
}

std::string permission_advice(const std::string& path, const DeviceNode& node) {
  return device_permission_advice(
      path, node, "lp",
      "give a group access with a udev rule, a file /etc/udev/rules.d/60-parport.rules holding "
      "KERNEL==\"parport[0-9]*\", GROUP=\"lp\", MODE=\"0660\" (then udevadm trigger), and be "
      "a member of it (usermod -aG lp USER, then log in again), or for now, as root: chgrp lp " +
          path + " && chmod 0660 " + path);
}

std::string busy_advice() {
  return "Another driver or program holds the port; the lp printer driver is the usual "
         "one: unload it (rmmod lp) or stop it claiming the port";
}

std::string exclusive_refused_advice() {
  return "The kernel refused exclusive use: another driver is registered on the port "
         "(the lp printer driver is the usual one: unload it with rmmod lp or stop it "
         "claiming the port), or no port is behind this device file";
}

std::string not_a_port_advice() {
  return "This device cannot drive single pins; it is not a parallel port that ppdev "
         "drives (a USB printer adapter such as /dev/usb/lp0 cannot be used): a "
         "motherboard port or a PCI/PCIe card is needed, or GPIO lines (LPTSEND_PORT=gpio:...) "
         "or an FTDI chip (LPTSEND_PORT=ftdi)";
}

/// The advice for a path that is there but is no ppdev device at all (a
/// file, a directory, a terminal): empty when it is one, or not there.
std::string no_port_at_all(const std::string& path, const DeviceNode& node) {
  if (!node.found || (S_ISCHR(node.mode) && node.major == kPpdevMajor)) return "";
  if (S_ISCHR(node.mode)) {
    return path + " is a character device of another driver (major " + std::to_string(node.major) +
           "), not a parallel port. " + not_a_port_advice();
  }
  return path + " is " + file_kind(node.mode) +
         ", not a parallel port: name a ppdev device such as /dev/parport0 (ls /dev/parport* "
         "lists them)";
}

/// The advice for a character device that no driver answers for (open gave
/// ENXIO or ENODEV), e.g. a node made by hand with mknod: empty for ppdev's
/// own major, whose advice is loading ppdev.
std::string no_driver_behind(const std::string& path, const DeviceNode& node,
                             const std::string& present) {
  if (!node.found || !S_ISCHR(node.mode) || node.driver_registered || node.major == kPpdevMajor) {
    return "";
  }
  return "No driver is behind " + path + " (major " + std::to_string(node.major) +
         "; /proc/devices lists the majors that have one): the device file was made by hand or "
         "its driver is not loaded. Name a ppdev device such as /dev/parport0, or " +
         "another adapter." + (present.empty() ? "" : " " + present);
}

bool is_unknown_request(int e) { return e == ENOTTY || e == EINVAL; }

}  // namespace

PlatformError ppdev_refusal(PpdevStep step, int errno_value, const std::string& device_path,
                            const DeviceNode& node, bool default_port,
                            const MissingPortAdvice& missing_port) {
  const auto present = [&](bool for_default) {
    return missing_port ? missing_port(for_default) : std::string();
  };
  const std::string what =
      std::string(operation(step)) + " " + device_path + ": " + std::strerror(errno_value) + ". ";
  const bool setting_up = step != PpdevStep::WriteData && step != PpdevStep::ReadStatus;

  const bool no_driver = errno_value == ENXIO || errno_value == ENODEV;
  if (step == PpdevStep::Open && no_driver) {
    if (const std::string advice = no_driver_behind(device_path, node, present(false));
        !advice.empty()) {
      return {ErrorCode::DeviceUnavailable, what + advice};
    }
  }
  if (setting_up) {
    if (const std::string advice = no_port_at_all(device_path, node); !advice.empty()) {
      return {ErrorCode::DeviceUnavailable, what + advice};
    }
  }
  if (step == PpdevStep::Open) {
    switch (errno_value) {
      case ENOENT:
      case ENODEV:
      case ENXIO: {
        std::string advice = missing_port_advice();
        if (const std::string more = present(default_port); !more.empty()) advice += ". " + more;
        return {ErrorCode::DeviceUnavailable, what + advice};
      }
      case EACCES:
      case EPERM: return {ErrorCode::PermissionDenied, what + permission_advice(device_path, node)};
      case EBUSY: return {ErrorCode::DeviceUnavailable, what + busy_advice()};
      default: break;
    }
  } else if (setting_up) {
    if (errno_value == EBUSY) return {ErrorCode::DeviceUnavailable, what + busy_advice()};
    if (step == PpdevStep::Claim && (errno_value == ENXIO || errno_value == ENODEV)) {
      return {ErrorCode::DeviceUnavailable, what + exclusive_refused_advice()};
    }
    if (is_unknown_request(errno_value)) {
      return {ErrorCode::DeviceIoError, what + not_a_port_advice()};
    }
    if (errno_value == EACCES || errno_value == EPERM) {
      return {ErrorCode::PermissionDenied, what + permission_advice(device_path, node)};
    }
  }
  PlatformError plain = errno_error(errno_value, std::string(operation(step)) + " " + device_path);
  if (!setting_up) plain.code = ErrorCode::DeviceIoError;
  return plain;
}

}  // namespace lpt

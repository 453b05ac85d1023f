/*
 * Turns failures to find, open, set up and use an FTDI chip into the PlatformErrors the user
 * reads, built from what was tried, the chip concerned, libftdi's own words and often what to do
 * next. The functions keep no state and ask the chip nothing: the caller gathers the facts first,
 * as FtdiPort does in FtdiOpenFailure. Failures to select or open a chip are DeviceUnavailable, or
 * PermissionDenied where access is the cause; failures to set it up or to move data are
 * DeviceIoError.
 */
#include "platform/linux/ftdi/ftdi_refusals.h"

#include <cerrno>
#include <cstring>

namespace lpt {

namespace {

std::string list_text(const std::vector<FtdiDevice>& devices) {
  std::string text;
  for (const FtdiDevice& device : devices) {
    text += (text.empty() ? "" : "; ") + ftdi_device_text(device);
  }
  return text;
}

// A fragment without a capital or a full stop, because callers set it after a lead-in such as "To
// use it as yourself, " or "; to read the serial numbers, ".
std::string udev_advice() {
  return "install lptsend's udev rule (sudo cp " + ftdi_udev_rule_path() +
         " /etc/udev/rules.d/, then sudo udevadm control --reload and plug the chip in again; "
         "the rule is udev/60-lptsend-ftdi.rules in the source) and be in the plugdev group, "
         "or run as root";
}

// One unread device is enough for the udev advice, since its serial number cannot be given in
// serial= until it can be read. An empty list gives false.
bool any_unread(const std::vector<FtdiDevice>& devices) {
  for (const FtdiDevice& device : devices) {
    if (!device.strings_read) return true;
  }
  return false;
}

std::string chip_words(const FtdiDevice& device) {
  return "the FTDI chip " + ftdi_device_text(device);
}

}  // namespace

// LPTSEND_FTDI_UDEV_RULE: set by the build from the install prefix.
std::string ftdi_udev_rule_path() { return LPTSEND_FTDI_UDEV_RULE; }

// Bus and device number close the text in both cases, so two chips with the same id stay
// distinguishable even when their serial numbers are absent or unreadable.
std::string ftdi_device_text(const FtdiDevice& device) {
  std::string text = usb_id_text(device.id);
  if (!device.strings_read) {
    text += " serial unreadable (no access to " + device.node() + ")";
  } else {
    // The strings were read here, so an empty serial means that the chip has none, not that access
    // was refused.
    text += device.serial.empty() ? " without a serial number" : " serial " + device.serial;
    if (!device.description.empty()) text += " (" + device.description + ")";
  }
  return text + " on bus " + std::to_string(device.bus) + " device " +
         std::to_string(device.address);
}

PlatformError no_ftdi_device(const std::string& setting, const FtdiOptions& options,
                             const std::vector<FtdiDevice>& present) {
  std::string wanted;
  // Several ids are joined as alternatives, "0403:6014 or 0403:6010"; a serial number is added
  // once after them and applies to whichever id matches.
  for (const UsbId& id : options.ids) wanted += (wanted.empty() ? "" : " or ") + usb_id_text(id);
  if (!options.serial.empty()) wanted += " with serial number " + options.serial;
  std::string text = setting + ": no FTDI chip " + wanted + " is connected. ";
  if (present.empty()) {
    text +=
        "No FTDI device is present at all: plug the chip in (lsusb lists what is connected; "
        "a chip with an id of its own needs id=VVVV:PPPP)";
  } else {
    text += "FTDI devices present: " + list_text(present) +
            ". Choose one with serial=SERIAL, type= or id=VVVV:PPPP";
    if (any_unread(present)) text += "; to read the serial numbers, " + udev_advice();
  }
  return {ErrorCode::DeviceUnavailable, text};
}

// serial= is offered first because type= and id= cannot separate two chips that share an id.
PlatformError several_ftdi_devices(const std::string& setting,
                                   const std::vector<FtdiDevice>& matching) {
  std::string text = setting + ": " + std::to_string(matching.size()) +
                     " FTDI chips fit: " + list_text(matching) +
                     ". Choose one with serial=SERIAL (or type= or id=VVVV:PPPP)";
  if (any_unread(matching)) text += "; to read the serial numbers, " + udev_advice();
  return {ErrorCode::DeviceUnavailable, text};
}

PlatformError ftdi_library_failure(const std::string& what, const std::string& libftdi_text) {
  return {ErrorCode::DeviceUnavailable,
          what + ": " + libftdi_text + ". Is usbfs there (/dev/bus/usb)? libftdi uses libusb"};
}

// `interfaces` must be at least 1: the 0 that known_interfaces() gives for an unknown id would ask
// for the name of interface -1. With 2 the text ends in "ports A to B", the last index being 1; a
// single interface has its own wording to avoid "A to A".
PlatformError missing_ftdi_interface(const FtdiDevice& device, int interface_index,
                                     int interfaces) {
  return {ErrorCode::DeviceUnavailable,
          "port=" + interface_name(interface_index) + ": " + chip_words(device) + " has " +
              (interfaces == 1 ? "port A only" : "ports A to " + interface_name(interfaces - 1))};
}

// The order of the cases matters: refused access is reported first, whatever code libftdi gave,
// then a driver holding the interface, then a chip that cannot be opened, and last a general retry
// for the remaining codes.
PlatformError ftdi_open_refusal(const FtdiDevice& device, int interface_index,
                                const FtdiOpenFailure& failure) {
  const std::string opening =
      "opening interface " + interface_name(interface_index) + " of " + chip_words(device) + ": ";
  const std::string what = opening + failure.libftdi_text + ". ";
  const bool access_refused = failure.access_errno == EACCES || failure.access_errno == EPERM;
  // Code -8 counts as refused access even when the check of the node found no error; access_errno
  // is then 0, and the text falls back to EACCES so that it does not read "Success".
  if (access_refused || failure.code == -8) {
    return {ErrorCode::PermissionDenied,
            what + device.node() + ": " +
                std::strerror(failure.access_errno ? failure.access_errno : EACCES) +
                ". To use it as yourself, " + udev_advice()};
  }
  // Claiming (-5), configuring (-3) and detaching (-11) fail while a driver holds it.
  if (failure.code == -5 || failure.code == -11 || failure.code == -3) {
    // The kernel's name for the interface, which the driver's unbind file expects: device "1-4"
    // with interface index 1 gives "1-4:1.1", the 1 after the colon being the USB configuration.
    const std::string interface = device.sysfs_name + ":1." + std::to_string(interface_index);
    if (failure.driver == "ftdi_sio") {
      return {ErrorCode::DeviceUnavailable,
              what +
                  "The kernel's ftdi_sio serial driver holds the interface (/dev/ttyUSBn) and "
                  "libftdi could not detach it: unbind it (echo -n " +
                  interface +
                  " | sudo tee /sys/bus/usb/drivers/ftdi_sio/unbind) or unload it "
                  "(sudo rmmod ftdi_sio), then try again"};
    }
    // Code -3 is left out here and goes on to the advice to plug the chip in again. Codes -5 and
    // -11 with no driver known fall through to the last return.
    if (!failure.driver.empty() && failure.code != -3) {
      // The cause first: libftdi's own advice (the default FTDI driver) is
      // beside the point here.
      return {ErrorCode::DeviceUnavailable,
              opening + "Another program holds the interface (driver " + failure.driver +
                  "): avrdude, openocd, flashrom or another lptsend; end it and try again" +
                  (failure.libftdi_text.empty() ? "" : " (libftdi: " + failure.libftdi_text + ")")};
    }
  }
  if (failure.code == -4 || failure.code == -3) {
    return {ErrorCode::DeviceUnavailable, what + "The chip went away or cannot be opened (" +
                                              device.node() + "): plug it in again"};
  }
  return {ErrorCode::DeviceUnavailable, what + "Plug the chip in again and retry"};
}

PlatformError no_sync_bitbang(const FtdiDevice& device, FtdiChip chip) {
  return {ErrorCode::DeviceIoError,
          chip_words(device) + " is an " + chip_name(chip) +
              ", which has no synchronous bit-bang mode: use an FT232H, FT2232H, FT4232H or "
              "FT232R"};
}

// Takes the device itself and words it here, unlike ftdi_transfer_failure(), whose `description`
// already begins with "the FTDI chip" when it comes from FtdiPort.
PlatformError ftdi_setup_failure(const std::string& what, const FtdiDevice& device,
                                 const std::string& libftdi_text) {
  return {ErrorCode::DeviceIoError,
          what + " " + chip_words(device) + ": " + libftdi_text + " (unplugged?)"};
}

PlatformError ftdi_transfer_failure(const std::string& what, const std::string& description,
                                    const std::string& libftdi_text) {
  return {ErrorCode::DeviceIoError,
          what + " " + description + ": " + libftdi_text + " (the chip unplugged?)"};
}

// The counts are those of one read-back, which may be a single chunk of a longer play, and
// waited_ms runs from the start of that read-back, not from the last sample that arrived.
PlatformError ftdi_samples_missing(const std::string& description, std::size_t got,
                                   std::size_t wanted, std::int64_t waited_ms) {
  const std::string cause =
      "the chip stopped clocking (unplugged, or taken out of synchronous bit-bang mode by "
      "another program?)";
  // No samples at all is worded apart from a partial count such as "510 of 1020", which shows that
  // the chip was clocking before it stopped.
  if (got == 0) {
    return {ErrorCode::DeviceIoError, "reading the pins of " + description +
                                          ": no samples came at all in " +
                                          std::to_string(waited_ms) + " ms (" +
                                          std::to_string(wanted) + " were due); " + cause};
  }
  return {ErrorCode::DeviceIoError, "reading the pins of " + description + ": " +
                                        std::to_string(got) + " of " + std::to_string(wanted) +
                                        " samples came back in " + std::to_string(waited_ms) +
                                        " ms; " + cause};
}

}  // namespace lpt

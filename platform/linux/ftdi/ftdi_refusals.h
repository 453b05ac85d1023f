#pragma once
// The FTDI adapter's refusals: what failed, on which chip, and what to do.

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/ftdi/ftdi_calls.h"
#include "platform/linux/ftdi/ftdi_options.h"

namespace lpt {

/// Where lptsend's udev rule for FTDI chips is installed.
std::string ftdi_udev_rule_path();

/// "0403:6014 serial LPT0001 (FT232H fake) on bus 1 device 2".
std::string ftdi_device_text(const FtdiDevice& device);

/// No chip with the options' ids (and serial): lists every FTDI device
/// present, or says that there is none.
PlatformError no_ftdi_device(const std::string& setting, const FtdiOptions& options,
                             const std::vector<FtdiDevice>& present);
/// More than one chip fits: lists them, asks for serial=.
PlatformError several_ftdi_devices(const std::string& setting,
                                   const std::vector<FtdiDevice>& matching);
/// libftdi (libusb) could not be started, or could not list the devices.
PlatformError ftdi_library_failure(const std::string& what, const std::string& libftdi_text);
/// The interface asked for is not on this chip.
PlatformError missing_ftdi_interface(const FtdiDevice& device, int interface_index, int interfaces);

/// Why ftdi_usb_open_bus_addr failed, with what was found out about it.
struct FtdiOpenFailure {
  int code = 0;
  std::string libftdi_text;
  /// access(2) on the device's usbfs node: 0 or the errno value.
  int access_errno = 0;
  /// The driver bound to the interface after the failure ("ftdi_sio").
  std::string driver;
};
PlatformError ftdi_open_refusal(const FtdiDevice& device, int interface_index,
                                const FtdiOpenFailure& failure);

/// A chip without synchronous bit-bang mode (FT232BM, FT8U232AM).
PlatformError no_sync_bitbang(const FtdiDevice& device, FtdiChip chip);
/// A set-up request refused ("setting the latency timer of"). DeviceIoError.
PlatformError ftdi_setup_failure(const std::string& what, const FtdiDevice& device,
                                 const std::string& libftdi_text);
/// A write or read of the pins failed during the run. DeviceIoError.
PlatformError ftdi_transfer_failure(const std::string& what, const std::string& description,
                                    const std::string& libftdi_text);
/// The chip stopped returning samples. DeviceIoError.
PlatformError ftdi_samples_missing(const std::string& description, std::size_t got,
                                   std::size_t wanted, std::int64_t waited_ms);

}  // namespace lpt

#pragma once
// The FTDI chips on this machine's USB, for the list of what is present.

#include <string>

namespace lpt {

/// "FTDI devices: 0403:6014 serial FT5ABC12 (bus 1 device 4)" for each
/// device of FTDI's vendor ID in /sys/bus/usb/devices, "FTDI devices: none"
/// without one. Opens none of them.
std::string ftdi_devices_present();

}  // namespace lpt

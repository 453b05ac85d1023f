/*
 * Lists the USB devices whose sysfs idVendor file reads 0403, building each text from the other
 * attribute files in the same directory.
 */
#include "platform/linux/ftdi/ftdi_present.h"

#include <vector>

#include "platform/linux/files/directory_listing.h"

namespace lpt {

namespace {

constexpr const char* kFtdiVendor = "0403";

}  // namespace

std::string ftdi_devices_present() {
  std::vector<std::string> found;
  const std::string root = "/sys/bus/usb/devices/";
  for (const std::string& name : directory_entries(root, "")) {
    const std::string dir = root + name + "/";
    // Compared as text: sysfs writes the id as four hexadecimal digits without 0x.
    if (first_line(dir + "idVendor") != kFtdiVendor) continue;
    std::string text = std::string(kFtdiVendor) + ":" + first_line(dir + "idProduct");
    // A chip without a serial number is still listed, just without that part.
    if (const std::string serial = first_line(dir + "serial"); !serial.empty()) {
      text += " serial " + serial;
    }
    text += " (bus " + first_line(dir + "busnum") + " device " + first_line(dir + "devnum") + ")";
    found.push_back(text);
  }
  return listed("FTDI devices", found);
}

}  // namespace lpt

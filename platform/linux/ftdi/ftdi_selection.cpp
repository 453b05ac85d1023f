/*
 * Narrows the connected FTDI chips down to one by USB id, then by serial number, and then checks
 * that the interface exists. It keeps two lists: chips with a wanted id, and those among them
 * whose serial fits too. The second decides the result; the first only fills out the refusal when
 * nothing fits.
 */
#include "platform/linux/ftdi/ftdi_selection.h"

#include <algorithm>

#include "platform/linux/ftdi/ftdi_refusals.h"

namespace lpt {

namespace {

// Position on the bus tells devices apart, since two chips can share ids and serial.
bool same_device(const FtdiDevice& a, const FtdiDevice& b) {
  return a.bus == b.bus && a.address == b.address;
}

void add_new(std::vector<FtdiDevice>& list, const FtdiDevice& device) {
  const auto known = [&](const FtdiDevice& other) { return same_device(other, device); };
  if (std::none_of(list.begin(), list.end(), known)) list.push_back(device);
}

}  // namespace

Result<FtdiDevice> find_ftdi_device(FtdiCalls& calls, const FtdiOptions& options,
                                    const std::string& setting) {
  std::vector<FtdiDevice> with_ids;
  std::vector<FtdiDevice> matching;
  for (const UsbId& id : options.ids) {
    std::vector<FtdiDevice> found;
    if (calls.find_devices(id, found) < 0) {
      return ftdi_library_failure("looking for FTDI chip " + usb_id_text(id) + " (" + setting + ")",
                                  calls.error_text());
    }
    for (const FtdiDevice& device : found) {
      add_new(with_ids, device);
      // A device whose strings could not be read never fits a requested serial, but stays in
      // with_ids.
      const bool serial_fits =
          options.serial.empty() || (device.strings_read && device.serial == options.serial);
      if (serial_fits) add_new(matching, device);
    }
    // The first id any chip has is the one meant: ftdi picks the FT232H
    // over an FT232R cable plugged in beside it.
    if (!matching.empty()) break;
  }

  if (matching.empty()) {
    std::vector<FtdiDevice> present;
    if (calls.find_devices({0, 0}, present) < 0) {
      return ftdi_library_failure("listing the FTDI devices (" + setting + ")", calls.error_text());
    }
    // Lists a chip with the right id but the wrong serial even if the {0, 0} search leaves it out.
    for (const FtdiDevice& device : with_ids) add_new(present, device);
    return no_ftdi_device(setting, options, present);
  }
  if (matching.size() > 1) return several_ftdi_devices(setting, matching);

  const FtdiDevice& device = matching.front();
  const int interfaces = options.interfaces.value_or(known_interfaces(device.id));
  // The index counts from 0, so index 1 on a one-interface chip is refused; a count of 0 skips the
  // check.
  if (interfaces > 0 && options.interface_index >= interfaces) {
    return missing_ftdi_interface(device, options.interface_index, interfaces);
  }
  return device;
}

}  // namespace lpt

/*
 * Gives a chip family its name for messages and a device its usbfs path, zero-padded as the kernel
 * names the nodes: bus 2, address 17 is /dev/bus/usb/002/017.
 */
#include "platform/linux/ftdi/ftdi_calls.h"

#include <cstdio>

namespace lpt {

const char* chip_name(FtdiChip chip) {
  switch (chip) {
    case FtdiChip::AM: return "FT8U232AM";
    case FtdiChip::BM: return "FT232BM";
    case FtdiChip::FT2232C: return "FT2232C/D";
    case FtdiChip::FT232R: return "FT232R";
    case FtdiChip::FT2232H: return "FT2232H";
    case FtdiChip::FT4232H: return "FT4232H";
    case FtdiChip::FT232H: return "FT232H";
    case FtdiChip::FT230X: return "FT230X";
    // An unlisted value also ends at the return below.
    case FtdiChip::Unknown: break;
  }
  return "FTDI chip of an unknown type";
}

std::string FtdiDevice::node() const {
  char path[32];
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", bus, address);
  return path;
}

}  // namespace lpt

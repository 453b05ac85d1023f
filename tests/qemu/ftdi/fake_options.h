#pragma once
// The fake's command line.

#include <string>

#include "chip_model.h"
#include "device/sim_options.h"
#include "link_device.h"

namespace ftdi_fake {

struct FakeOptions {
  ChipModel chip = *chip_named("ft232h");
  std::string manufacturer = "FTDI";
  std::string product;  ///< empty: the chip's default ("FT232H fake")
  std::string serial = "LPT0001";
  PinMap pins;
  bool dead_input = false;
  bool loopback = false;   ///< IN wired to OUT
  lpt::SimOptions device;  ///< --device text, then --bad-reply-at
  std::string save_path;   ///< the device's received bytes; empty: not saved
  std::string stats_path = "/tmp/fake-ftdi.stats";
  std::string gadget_dir = "/sys/kernel/config/usb_gadget/ftdi_fake";
  std::string instance = "ftdi";
  std::string ffs_dir = "/dev/ffs-ftdi";
  std::string udc;  ///< empty: the first under /sys/class/udc
  bool log_requests = false;
};

/// Parses argv[1..]; throws std::invalid_argument naming the bad argument.
FakeOptions parse_fake_options(int argc, char** argv);

/// The usage text.
std::string fake_usage();

}  // namespace ftdi_fake

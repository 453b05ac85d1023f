#pragma once
// The gadget in configfs (libcomposite): the device descriptor and strings
// of an FTDI chip, one configuration holding one FunctionFS function, bound
// to a UDC (dummy_hcd's in the QEMU guest) once the function is ready.

#include <cstdint>
#include <string>
#include <vector>

#include "chip_model.h"

namespace ftdi_fake {

/// Every member throws std::runtime_error naming the path and what to do.
class ConfigfsGadget {
 public:
  struct Identity {
    ChipModel chip;
    std::string manufacturer;
    std::string product;
    std::string serial;
  };

  /// `gadget_dir`: e.g. /sys/kernel/config/usb_gadget/ftdi_fake (must not
  /// exist); `instance`: the FunctionFS instance name, also the device name
  /// to mount with `mount -t functionfs INSTANCE DIR`.
  ConfigfsGadget(std::string gadget_dir, std::string instance);
  /// remove(), errors dropped.
  ~ConfigfsGadget();
  ConfigfsGadget(const ConfigfsGadget&) = delete;
  ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;

  /// Creates the gadget, its strings, configuration and function.
  void create(const Identity& identity);
  /// Binds to `udc` (a name under /sys/class/udc; "" for the first there).
  /// Only once the FunctionFS descriptors are written.
  void bind(const std::string& udc);
  /// Unbinds from the UDC (the host sees the device go); safe to call twice.
  void unbind();
  /// Unbinds and removes what create() made, in reverse order.
  void remove();

  /// The first UDC under /sys/class/udc; throws when there is none.
  static std::string first_udc();

 private:
  void make_dir(const std::string& path);
  void write_attribute(const std::string& path, const std::string& value);

  const std::string dir_;
  const std::string instance_;
  std::vector<std::string> made_dirs_;  // in creation order
  std::string link_;
  bool bound_ = false;
};

}  // namespace ftdi_fake

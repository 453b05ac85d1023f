#pragma once
// The ppdev adapter's setting: a device path ("/dev/parport1"), or nothing
// for the default port.

#include <string>

namespace lpt {

inline constexpr const char* kDefaultPortDevice = "/dev/parport0";

/// A parallel port through ppdev: "/dev/parportN" (also the default).
struct PpdevOptions {
  std::string device_path;
  /// LPTSEND_PORT was unset or empty: the path is the default.
  bool by_default = false;
};

}  // namespace lpt

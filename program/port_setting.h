#pragma once
// What LPTSEND_PORT and LPTSEND_TRACE ask for, read once into one value
// that everything after uses.

#include <cstdint>
#include <string>
#include <variant>

#include "device/sim_options.h"
#include "platform/error.h"
#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/linux/gpio/gpio_options.h"

namespace lpt {

inline constexpr const char* kDefaultPortDevice = "/dev/parport0";

/// A parallel port through ppdev: "/dev/parportN" (also the default).
struct PpdevSetting {
  std::string device_path;
  /// LPTSEND_PORT was unset or empty: the path is the default.
  bool by_default = false;
};
/// Direct port I/O: "io:0xBASE".
struct DirectIoSetting {
  std::uint16_t base = 0;
};
/// The simulated device: "sim" or "sim:OPTIONS".
struct SimulatedSetting {
  SimOptions options;
};
/// GPIO lines through the kernel's GPIO character device:
/// "gpio:CHIP:OUT,CLOCK,IN[,OPTION...]".
struct GpioSetting {
  GpioOptions options;
};

/// An FTDI chip in synchronous bit-bang mode: "ftdi" or "ftdi:OPTIONS".
struct FtdiSetting {
  FtdiOptions options;
};

struct PortSetting {
  std::variant<PpdevSetting, DirectIoSetting, SimulatedSetting, GpioSetting, FtdiSetting> adapter;
  /// LPTSEND_PORT as given; "" when unset or empty.
  std::string text;
  /// LPTSEND_TRACE; "" for no trace.
  std::string trace_path;

  /// True for the one adapter whose open needs set-ID privilege (ioperm);
  /// it gives the privilege up itself right after.
  bool opens_with_privilege() const { return std::holds_alternative<DirectIoSetting>(adapter); }
};

/// Reads the settings: `port` unset or empty gives the default ppdev
/// device; "/..." a ppdev device; "io:0xBASE" direct I/O; "sim" or
/// "sim:OPTIONS" the simulated device; "gpio:CHIP:OUT,CLOCK,IN[,...]" GPIO
/// lines; "ftdi" or "ftdi:OPTIONS" an FTDI chip. Anything else, a bad base
/// address, a bad simulated-device or FTDI option or a malformed GPIO setting
/// is refused with a message that names the setting and lists what is
/// accepted. `trace` may be null.
Result<PortSetting> parse_port_setting(const char* port, const char* trace);

}  // namespace lpt

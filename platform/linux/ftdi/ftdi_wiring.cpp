#include "platform/linux/ftdi/ftdi_wiring.h"

#include <string>

#include "platform/port.h"

namespace lpt {

namespace {

/// "bit 2 (ADBUS2/RTS#)": the chip's bit, its pin on the port's bus of an
/// FT232H or FT2232H (BDBUS on port B) and, on port A, its name on an FT232R.
ProbeLine ftdi_line(const FtdiPin& pin, int interface_index, const char* use, int bit) {
  static const char* const kFt232rNames[] = {"TXD",  "RXD",  "RTS#", "CTS#",
                                             "DTR#", "DSR#", "DCD#", "RI#"};
  const std::string number = std::to_string(pin.bit);
  std::string place = "bit " + number + " (" + interface_name(interface_index) + "DBUS" + number;
  if (interface_index == 0) place += std::string("/") + kFt232rNames[pin.bit & 7];
  place += ")";
  return {place, use, bit, pin.inverted, pin.inverted ? "inverted (~)" : ""};
}

}  // namespace

ProbeWiring ftdi_wiring(const FtdiOptions& options) {
  return {
      {ftdi_line(options.in, options.interface_index, "data in", pins::kDataInBit)},
      {ftdi_line(options.out, options.interface_index, "data out", 0),
       ftdi_line(options.clock, options.interface_index, "clock", 1)},
      {"Keys: 2 = data out high/low, 3 = clock high/low, 0 = both low, ESC = quit",
       "      (the pins are left with the clock low)",
       "      L = loopback check: wire OUT (data out) to IN (data in) first"},
  };
}

}  // namespace lpt

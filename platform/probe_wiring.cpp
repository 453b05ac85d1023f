#include "platform/probe_wiring.h"

#include "platform/port.h"

namespace lpt {

const ProbeWiring& parallel_port_wiring() {
  static const ProbeWiring wiring{
      {
          {"pin 15", "nError", 3, false, ""},
          {"pin 13", "Select", 4, false, ""},
          {"pin 12", "PaperOut", pins::kDataInBit, false, "data in: the device's data line"},
          {"pin 10", "nAck", 6, false, ""},
          {"pin 11", "Busy", 7, true, "(the bit reads inverted)"},
      },
      {
          {"pin 2", "data out", 0, false, ""},
          {"pin 3", "clock", 1, false, ""},
      },
      {"Keys: 2 = pin 2 high/low, 3 = pin 3 high/low, 0 = both low, ESC = quit",
       "      (the port is left with the clock low)"},
  };
  return wiring;
}

}  // namespace lpt

/*
 * Describes the three lines for the cable check, one input and two outputs, with the help on its
 * keys.
 */
#include "platform/linux/gpio/gpio_wiring.h"

#include "platform/port.h"

namespace lpt {

namespace {

ProbeLine gpio_line(const GpioLineName& line, const char* use, int bit) {
  std::string place = "line " + line.name;
  // Cut to the column's width; names that differ only beyond it look the same on the screen.
  if (place.size() > kProbePlaceWidth) place.resize(kProbePlaceWidth);
  return {place, use, bit, line.active_low, line.active_low ? "active-low" : ""};
}

}  // namespace

ProbeWiring gpio_wiring(const GpioOptions& options) {
  return {
      {gpio_line(options.line(GpioRole::In), "data in", pins::kDataInBit)},
      {gpio_line(options.line(GpioRole::Out), "data out", 0),
       gpio_line(options.line(GpioRole::Clock), "clock", 1)},
      {"Keys: 2 = data out high/low, 3 = clock high/low, 0 = both low, ESC = quit",
       "      (the lines are left with the clock low)"},
  };
}

}  // namespace lpt

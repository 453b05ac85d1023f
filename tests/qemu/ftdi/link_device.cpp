#include "link_device.h"

#include "platform/port.h"

namespace ftdi_fake {

namespace {

// The only two lines that call the device model: the line it shows the PC
// (status bit 5) and the wire value it is given (data bits 0 and 1).
bool model_line(lpt::SimulatedDevice& model) {
  return (model.read_status() & lpt::pins::kDataIn) != 0;
}
void model_drive(lpt::SimulatedDevice& model, std::uint8_t data) { model.write_data(data); }

bool pin_high(std::uint8_t levels, int pin) { return ((levels >> pin) & 1u) != 0; }

}  // namespace

LinkDevice::LinkDevice(const lpt::SimOptions& options, PinMap pins, bool dead_input, bool loopback)
    : model_(options, &received_), pins_(pins), dead_input_(dead_input), loopback_(loopback) {}

std::uint8_t LinkDevice::levels(std::uint8_t driven, std::uint8_t outputs) {
  const auto in_bit = static_cast<std::uint8_t>(1u << pins_.in);
  const auto out_bit = static_cast<std::uint8_t>(1u << pins_.out);
  const bool line =
      loopback_ ? (driven & outputs & out_bit) != 0 : !dead_input_ && model_line(model_);
  // Of the pins left as inputs only IN can read high: the device drives it.
  const std::uint8_t inputs = (outputs & in_bit) == 0 && line ? in_bit : 0;
  return static_cast<std::uint8_t>((driven & outputs) | inputs);
}

void LinkDevice::drive(std::uint8_t driven, std::uint8_t outputs) {
  const auto wire = static_cast<std::uint8_t>(driven & outputs);
  std::uint8_t data = 0;
  if (pin_high(wire, pins_.out)) data |= lpt::pins::kDataOut;
  if (pin_high(wire, pins_.clock)) data |= lpt::pins::kClock;
  model_drive(model_, data);
}

}  // namespace ftdi_fake

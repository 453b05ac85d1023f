#pragma once
// The link's device wired to three of the chip's eight bit-bang pins: the
// project's own device model (device/simulated_device.h) behind OUT (PC to
// device), CLOCK and IN (device to PC).

#include <cstdint>
#include <string>
#include <vector>

#include "device/sim_options.h"
#include "device/simulated_device.h"

namespace ftdi_fake {

/// Pin numbers 0 to 7 on the chip's bit-bang port (ADBUS on the FT232H).
struct PinMap {
  int out = 0;
  int clock = 1;
  int in = 2;
};

class LinkDevice {
 public:
  /// `dead_input`: the IN pin reads low whatever the device shows (a broken
  /// wire at the chip). `loopback`: the IN pin reads the OUT pin's level (a
  /// wire from OUT to IN, for lptsend-probe's loopback check); the device
  /// still sees OUT and CLOCK. The cable pulls every line the chip does not
  /// drive low (IN excepted, which the device drives), so releasing OUT and
  /// CLOCK together is no edge for the device.
  LinkDevice(const lpt::SimOptions& options, PinMap pins, bool dead_input, bool loopback = false);

  /// The eight pins' levels now, with `driven` on the pins that `outputs`
  /// marks as outputs.
  std::uint8_t levels(std::uint8_t driven, std::uint8_t outputs);

  /// Puts the levels of OUT and CLOCK (low when not driven) on the device's
  /// wires, as its data value: OUT on data bit 0, CLOCK on bit 1.
  void drive(std::uint8_t driven, std::uint8_t outputs);

  const lpt::SimulatedDevice& model() const { return model_; }
  /// Every byte the device took once linked, in order.
  const std::vector<std::uint8_t>& received() const { return received_.bytes; }
  PinMap pins() const { return pins_; }

 private:
  lpt::ReceivedBytes received_;
  lpt::SimulatedDevice model_;
  const PinMap pins_;
  const bool dead_input_;
  const bool loopback_;
};

}  // namespace ftdi_fake

#include "link/waveforms.h"

#include "platform/port.h"

namespace lpt {

namespace {
constexpr std::uint8_t kTrailingUnits = 3;  // clock low after the last bit
}

Waveform exchange_waveform(std::int16_t byte_to_send) {
  Waveform waveform;
  // Taken as a sign-extended 32-bit value; only bits 7 to 0 are tested.
  const std::int32_t byte = byte_to_send;
  for (int bit_index = 7; bit_index >= 0; --bit_index) {
    const std::int32_t weight = std::int32_t{1} << bit_index;
    const std::uint8_t data = (byte & weight) != 0 ? pins::kDataOut : 0;
    waveform.add(data, 1);  // clock low, data set up
    waveform.add(static_cast<std::uint8_t>(data | pins::kClock), 1, true);  // clock high, sampled
    waveform.add(data, 1);                                                  // clock low, data held
  }
  waveform.steps[waveform.size - 1].hold_units += kTrailingUnits;
  return waveform;
}

Waveform lone_pulse_waveform() {
  Waveform waveform;
  waveform.add(0, 1);
  waveform.add(pins::kClock, 1);
  waveform.add(0, 1);
  return waveform;
}

std::uint8_t received_byte(std::span<const std::uint8_t> samples) {
  std::uint8_t byte = 0;
  for (const std::uint8_t status : samples) {
    byte = static_cast<std::uint8_t>((byte << 1) | ((status & pins::kDataIn) != 0 ? 1 : 0));
  }
  return byte;
}

}  // namespace lpt

#include "probe_waveform.h"

namespace ftdi_probe {

Waveform::Waveform(LinkPins pins, std::size_t ticks_per_unit)
    : pins_(pins), ticks_(ticks_per_unit) {}

void Waveform::hold(std::uint8_t levels, std::size_t units) {
  bytes_.insert(bytes_.end(), units * ticks_, levels);
}

void Waveform::lone_pulse() {
  hold(0, 1);
  hold(pins_.clock, 1);
  hold(0, 1);
}

void Waveform::exchange(std::uint8_t byte) {
  std::uint8_t data = 0;
  for (int bit = 7; bit >= 0; --bit) {
    data = ((byte >> bit) & 1u) != 0 ? pins_.out : 0;
    hold(data, 1);
    hold(static_cast<std::uint8_t>(data | pins_.clock), 1);
    reads_.push_back(bytes_.size());  // the sample of the next byte: clock still high
    hold(data, 1);
  }
  hold(data, 3);
}

std::uint8_t Waveform::reply(const std::vector<std::uint8_t>& samples, std::size_t which) const {
  std::uint8_t value = 0;
  for (std::size_t bit = 0; bit < 8; ++bit) {
    const std::size_t at = reads_.at(which * 8 + bit);
    value = static_cast<std::uint8_t>((value << 1) | ((samples.at(at) & pins_.in) != 0 ? 1 : 0));
  }
  return value;
}

}  // namespace ftdi_probe

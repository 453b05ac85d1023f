#include "platform/linux/ftdi/ftdi_bitbang.h"

#include <algorithm>

#include "platform/port.h"

namespace lpt {

namespace {

std::uint8_t bit_of(const FtdiPin& pin) { return static_cast<std::uint8_t>(1u << pin.bit); }

}  // namespace

std::uint8_t FtdiPins::outputs() const {
  return static_cast<std::uint8_t>(bit_of(out_) | bit_of(clock_));
}

std::uint8_t FtdiPins::levels_for(std::uint8_t data) const {
  std::uint8_t levels = 0;
  if (((data & pins::kDataOut) != 0) != out_.inverted) levels |= bit_of(out_);
  if (((data & pins::kClock) != 0) != clock_.inverted) levels |= bit_of(clock_);
  return levels;
}

std::uint8_t FtdiPins::status_for(std::uint8_t pins) const {
  return ((pins & bit_of(in_)) != 0) != in_.inverted ? pins::kDataIn : 0;
}

void append_waveform(const Waveform& waveform, const FtdiPins& pins, std::int64_t ticks_per_unit,
                     std::vector<std::uint8_t>& bytes, std::vector<std::size_t>& sample_at) {
  const auto ticks = static_cast<std::size_t>(std::max<std::int64_t>(ticks_per_unit, 1));
  std::size_t count = 0;
  for (const Waveform::Step& step : waveform) {
    count += std::max<std::size_t>(1, step.hold_units * ticks);
  }
  const bool last_sampled = waveform.size > 0 && waveform.steps[waveform.size - 1].sample;
  // Sized once and filled in place: a stream plans thousands of steps a
  // window.
  const std::size_t start = bytes.size();
  bytes.resize(start + count + (last_sampled ? 1 : 0));
  std::uint8_t* out = bytes.data() + start;
  std::uint8_t levels = pins.levels_for(0);
  for (const Waveform::Step& step : waveform) {
    levels = pins.levels_for(step.data);
    const std::size_t held = std::max<std::size_t>(1, step.hold_units * ticks);
    // One byte a step is the rule in a stream: no call for it.
    if (held == 1) {
      *out++ = levels;
    } else {
      out = std::fill_n(out, held, levels);
    }
    // The hold ends where the next step's bytes (or the extra byte) begin.
    if (step.sample) {
      sample_at.push_back(sample_of_pins_before(static_cast<std::size_t>(out - bytes.data())));
    }
  }
  if (last_sampled) *out = levels;
}

void pad_to_packets(std::vector<std::uint8_t>& bytes, std::size_t payload) {
  if (bytes.empty() || payload == 0) return;
  const std::size_t short_by = (payload - bytes.size() % payload) % payload;
  bytes.insert(bytes.end(), short_by, bytes.back());
}

}  // namespace lpt

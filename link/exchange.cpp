#include "link/exchange.h"

#include <array>

#include "link/waveforms.h"
#include "platform/port.h"

namespace lpt {

std::uint8_t Link::exchange_byte(std::int16_t byte_to_send) {
  std::array<std::uint8_t, Waveform::kMaxSamples> samples{};
  play(exchange_waveform(byte_to_send), samples);
  return received_byte(samples);
}

std::size_t Link::exchanges_in_flight() const {
  const std::size_t window = port_.exchanges_in_flight();
  return window < kMostInFlight ? window : kMostInFlight;
}

void Link::exchange_bytes(std::span<const std::int16_t> bytes, std::span<std::uint8_t> replies) {
  if (bytes.empty()) return;
  if (!port_.plays_waveforms() || bytes.size() == 1) {
    for (std::size_t i = 0; i < bytes.size(); ++i) replies[i] = exchange_byte(bytes[i]);
    return;
  }
  stream_.clear();
  for (const std::int16_t byte : bytes) stream_.push_back(exchange_waveform(byte));
  stream_samples_.assign(bytes.size() * Waveform::kMaxSamples, 0);
  // One check point stands for the whole stream: a stop never splits it.
  delay_.check_point();
  port_.play_stream(stream_, delay_.unit_ns(), stream_samples_);
  const std::span<const std::uint8_t> samples(stream_samples_);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    replies[i] = received_byte(samples.subspan(i * Waveform::kMaxSamples, Waveform::kMaxSamples));
  }
}

void Link::lone_pulse() { play(lone_pulse_waveform(), {}); }

void Link::timed_wait(std::int64_t count) {
  if (port_.lives_in_simulated_time()) {
    wait_units(count);
  } else {
    delay_.timed_units(count);
  }
  port_.unit_measured(delay_.unit_ns());
}

void Link::wait_units(std::int64_t count) {
  if (port_.lives_in_simulated_time()) {
    delay_.check_point();
    port_.pass_units(count);
    return;
  }
  for (std::int64_t unit = 0; unit < count; ++unit) delay_.delay_unit();
}

void Link::play(const Waveform& waveform, std::span<std::uint8_t> samples) {
  if (port_.plays_waveforms()) {
    // One check point stands for the units the adapter times.
    delay_.check_point();
    port_.play(waveform, delay_.unit_ns(), samples);
    return;
  }
  std::size_t taken = 0;
  for (const Waveform::Step& step : waveform) {
    port_.write_data(step.data);
    // With the clock high a stop waits for the next unit with it low: the
    // lines are given back and driven again without an edge of their own.
    const Stops stops = (step.data & pins::kClock) != 0 ? Stops::held : Stops::taken;
    for (int unit = 0; unit < step.hold_units; ++unit) delay_.delay_unit(stops);
    if (step.sample) samples[taken++] = port_.read_status();
  }
}

}  // namespace lpt

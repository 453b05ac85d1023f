#include "device/simulated_device.h"

#include <cstdio>

#include "platform/port.h"

namespace lpt {

namespace {

constexpr std::uint8_t kIdleByte = 0x80;  // sent while not linked
constexpr std::uint8_t kRequest = 0xA0;   // received: linked
constexpr std::uint8_t kHeldLowBits = static_cast<std::uint8_t>(~(pins::kDataOut | pins::kClock));

bool bit_of(std::uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }

}  // namespace

SimulatedDevice::SimulatedDevice(const SimOptions& options, ByteSink* sink)
    : options_(options), sink_(sink) {
  // The phase's pulses have already shifted out the first bits of 0x80 (and
  // shifted in low bits): the device stands inside its byte.
  bits_done_ = options_.phase & 7;
  presented_bit_ = bit_of(sending_, 7 - bits_done_);
}

void SimulatedDevice::write_data(std::uint8_t value) {
  ++writes_;
  const std::uint8_t before = data_;
  data_ = value;
  const bool clock_was_high = (before & pins::kClock) != 0;
  const bool clock_is_high = (value & pins::kClock) != 0;
  const bool rising = clock_is_high && !clock_was_high;
  // Counted before the check: the write that begins the first pulse is
  // already held to the rules of a begun pulse.
  if (rising) ++pulses_;

  check_wire_rules(before, value);

  if (rising) rising_edge((value & pins::kDataOut) != 0);
  if (clock_was_high && !clock_is_high) falling_edge();
}

std::uint8_t SimulatedDevice::read_status() const {
  bool line_high = presented_bit_;
  if (options_.line == SimOptions::Line::Silent) line_high = false;
  if (options_.line == SimOptions::Line::Stuck) line_high = true;
  return static_cast<std::uint8_t>(kIdleStatus | (line_high ? pins::kDataIn : 0));
}

void SimulatedDevice::check_wire_rules(std::uint8_t before, std::uint8_t after) {
  const std::uint8_t changed = before ^ after;
  if ((before & pins::kClock) != 0 && (changed & pins::kDataOut) != 0) {
    breach("data out changed while the clock was high", before, after);
  }
  if (pulses_ > 0 && (after & kHeldLowBits) != 0) {
    breach("data bits 2 to 7 set after the first clock pulse began", before, after);
  }
  if ((changed & pins::kClock) != 0 && (changed & static_cast<std::uint8_t>(~pins::kClock)) != 0) {
    breach("the clock changed together with other data bits", before, after);
  }
}

void SimulatedDevice::breach(const char* rule, std::uint8_t before, std::uint8_t after) {
  char text[128];
  std::snprintf(text, sizeof text, "write %lld (0x%02X after 0x%02X): %s",
                static_cast<long long>(writes_), after, before, rule);
  record_breach(text);
}

void SimulatedDevice::record_breach(const char* text) {
  ++breach_count_;
  if (breaches_.size() < kMaxBreachTexts) breaches_.emplace_back(text);
}

void SimulatedDevice::rising_edge(bool data_out) {
  // No device at the other end, or one gone: nothing takes the pulse.
  if (gone_silent_ || options_.line == SimOptions::Line::Silent) return;
  const bool exchange_starts = linked_ && bits_done_ == 0;
  if (exchange_starts && !missed_pulse_ && options_.miss_pulse_at == exchanges_since_link_) {
    // A noisy clock line: this pulse never reaches the shift register.
    missed_pulse_ = true;
    missing_pulse_ = true;
    return;
  }
  receiving_ = static_cast<std::uint8_t>((receiving_ << 1) | (data_out ? 1 : 0));
  if (++bits_done_ == 8) {
    bits_done_ = 0;
    byte_received(receiving_);
  }
}

void SimulatedDevice::falling_edge() {
  if (missing_pulse_) {
    missing_pulse_ = false;
    return;
  }
  // After the byte's last pulse bits_done_ is back at 0: bit 7 of the next
  // byte goes out, ready for that byte's first rising edge. A device gone
  // silent held its last bit until now, while the PC read it.
  presented_bit_ = !gone_silent_ && bit_of(sending_, 7 - bits_done_);
}

void SimulatedDevice::byte_received(std::uint8_t byte) {
  if (!linked_) {
    if (byte == kRequest) {
      linked_ = true;
      linked_at_pulse_ = pulses_;
      reached_exchange(0);
    } else {
      sending_ = kIdleByte;
    }
    return;
  }
  const auto& flip = options_.flip_received_at;
  if (flip && flip->exchange == exchanges_since_link_) {
    // Noise on the data-out line as this bit was sampled.
    byte = static_cast<std::uint8_t>(byte ^ (1u << flip->bit));
  }
  if (sink_ != nullptr) sink_->take(byte);
  ++exchanges_since_link_;
  reached_exchange(exchanges_since_link_);
}

void SimulatedDevice::reached_exchange(std::int64_t exchange) {
  sending_ = reply_for(exchange);
  if (options_.silent_at == exchange) gone_silent_ = true;
}

std::uint8_t SimulatedDevice::reply_for(std::int64_t exchange) const {
  const auto count = static_cast<std::uint8_t>(exchange & 0xFF);
  if (options_.bad_reply_at == exchange) return static_cast<std::uint8_t>(~count);
  return count;
}

}  // namespace lpt

#pragma once
// The far end of the link as a script: exchange n is answered with
// reply(n), and the bytes the PC sent are decoded from the clock edges.
// Unlike the simulated device it needs no handshake, so the transfer can be
// tested alone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/port.h"

namespace lpt::testing {

class ScriptedDevice final : public Port {
 public:
  /// By default every exchange n is answered n mod 256.
  ScriptedDevice() : reply([](std::int64_t n) { return static_cast<std::uint8_t>(n & 255); }) {}

  Status open() override { return {}; }
  Status release() override { return {}; }
  std::string describe() const override { return "scripted device"; }

  Status write_data(std::uint8_t value) override {
    const bool rising = (value & pins::kClock) && !(last_ & pins::kClock);
    const bool falling = !(value & pins::kClock) && (last_ & pins::kClock);
    last_ = value;
    if (rising) {
      shift_ = static_cast<std::uint8_t>((shift_ << 1) | (value & pins::kDataOut));
      ++bits_;
    }
    // The byte is complete once its eighth pulse has ended.
    if (falling && bits_ == 8) {
      if (on_byte) on_byte(exchanges, shift_);
      if (keep_bytes) sent.push_back(shift_);
      ++exchanges;
      bits_ = 0;
    }
    return {};
  }
  Result<std::uint8_t> read_status() override {
    const std::uint8_t answer = reply(exchanges);
    // Sampled while the clock is high: bits_ pulses of this byte have begun.
    return ((answer >> (8 - bits_)) & 1) ? pins::kDataIn : std::uint8_t{0};
  }

  std::function<std::uint8_t(std::int64_t)> reply;
  /// Called when exchange n has carried `byte` from the PC.
  std::function<void(std::int64_t n, std::uint8_t byte)> on_byte;
  bool keep_bytes = true;
  std::vector<std::uint8_t> sent;
  std::int64_t exchanges = 0;

 private:
  std::uint8_t last_ = 0;
  std::uint8_t shift_ = 0;
  int bits_ = 0;
};

}  // namespace lpt::testing

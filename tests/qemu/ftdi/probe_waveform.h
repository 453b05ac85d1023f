#pragma once
// The link's pin waveforms as one synchronous bit-bang write: each write of
// the link becomes its pin byte held for one delay unit (`ticks` bytes),
// and each status read becomes the index of the sample that holds it.
//
// Sample alignment: the chip returns, for each byte written, the pins as
// they stood just before that byte was applied. A read made after the
// clock-high unit, before the next write, is therefore the sample returned
// for the first byte of that next write.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ftdi_probe {

/// One bit each on the chip's bit-bang port.
struct LinkPins {
  std::uint8_t out = 1u << 0;
  std::uint8_t clock = 1u << 1;
  std::uint8_t in = 1u << 2;
};

class Waveform {
 public:
  Waveform(LinkPins pins, std::size_t ticks_per_unit);

  /// The pins held at `levels` for `units` delay units.
  void hold(std::uint8_t levels, std::size_t units);
  /// The lone clock pulse of a handshake attempt: low, high, low, a unit each.
  void lone_pulse();
  /// One exchange sending `byte`, most significant bit first: per bit a
  /// unit with the data set up, a unit with the clock high, then (the read)
  /// a unit with the clock low and the data held; three more units at the end.
  void exchange(std::uint8_t byte);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  /// Sample indexes of the reads, eight per exchange, in order.
  const std::vector<std::size_t>& reads() const { return reads_; }

  /// The byte read back by exchange `which` (0-based within this waveform)
  /// from `samples` (one per byte of bytes()).
  std::uint8_t reply(const std::vector<std::uint8_t>& samples, std::size_t which) const;

 private:
  const LinkPins pins_;
  const std::size_t ticks_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> reads_;
};

}  // namespace ftdi_probe

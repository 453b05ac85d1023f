#pragma once
// A waveform as synchronous bit-bang bytes: each step's pin byte repeated
// for its hold, and, for each sampling point, which of the samples the chip
// returns holds it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/waveform.h"

namespace lpt {

/// The link's three lines on the chip's eight pins.
class FtdiPins {
 public:
  explicit FtdiPins(const FtdiOptions& options)
      : out_(options.out), clock_(options.clock), in_(options.in) {}

  /// The pins the chip drives (OUT and CLOCK); the others are inputs.
  std::uint8_t outputs() const;
  /// The pin byte for a data-register value: bit 0 on OUT, bit 1 on CLOCK,
  /// each inverted where asked; the other bits are not wired.
  std::uint8_t levels_for(std::uint8_t data) const;
  /// The status register for a sample of the pins: bit 5 from IN
  /// (inverted where asked), every other bit 0.
  std::uint8_t status_for(std::uint8_t pins) const;

 private:
  FtdiPin out_, clock_, in_;
};

/// Which sample holds the pins as they stood before byte `byte_index` of a
/// write was applied.
///
/// In synchronous bit-bang mode the chip returns one sample per byte it
/// clocks out, and "will read the data bus pins first, before it sends out
/// the byte that has just been transmitted. It is therefore 1 byte behind
/// the output" (FTDI, "Synchronous Bit Bang Mode", the FT232R/FT245R
/// knowledge base page; the same words for the FT4232H in its datasheet
/// FT_000060, 4.5). So the pins at the end of a hold are the sample of the
/// byte that follows the hold. This is the one place that fact lives; the
/// QEMU fake copies it from the same sources (tests/qemu/ftdi/CHIP-NOTES.md),
/// and lptsend-probe's loopback check shows it on a real chip.
constexpr std::size_t sample_of_pins_before(std::size_t byte_index) { return byte_index; }

/// Appends `waveform` at `ticks_per_unit` (at least 1) to a play's
/// `bytes`: each step's levels repeated hold_units x ticks_per_unit times
/// (once for a step without a hold, so that every level is driven), and one
/// byte more, repeating the last levels, when the last step is sampled (its
/// sample comes with the byte after it). Each sampling point's index in
/// `bytes` is appended to `sample_at`, in order.
void append_waveform(const Waveform& waveform, const FtdiPins& pins, std::int64_t ticks_per_unit,
                     std::vector<std::uint8_t>& bytes, std::vector<std::size_t>& sample_at);

/// Pads `bytes` with their last byte to a whole number of `payload`-sample
/// packets, so that the chip sends each packet of samples as soon as it is
/// full instead of when its latency timer runs out. The last levels are
/// only held longer. Nothing for an empty write.
void pad_to_packets(std::vector<std::uint8_t>& bytes, std::size_t payload);

}  // namespace lpt

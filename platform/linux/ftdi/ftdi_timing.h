#pragma once
// How fast each FTDI chip clocks synchronous bit-bang bytes ("ticks") for
// the rate asked of libftdi, how many bytes may be in flight, and how a
// delay unit becomes a number of ticks. Sources: tests/qemu/ftdi/CHIP-NOTES.md.

#include <cstddef>
#include <cstdint>

#include "platform/linux/ftdi/ftdi_calls.h"

namespace lpt {

struct ChipTiming {
  /// The chip has synchronous bit-bang mode (libftdi's BITMODE_SYNCBB).
  bool sync_bitbang = false;
  /// Bytes written and not yet read back, at most: the chip's FIFO towards
  /// the host. Past it the chip stops taking bytes and a write stalls.
  std::size_t in_flight = 128;
  /// Ticks per second for each unit of the rate asked of libftdi in a
  /// bit-bang mode, as the sources agree on it; 0 where they do not (the
  /// chip is timed at open instead).
  double ticks_per_rate = 0;
  /// The rates the adapter asks for, lowest and highest.
  int lowest_rate = 200;
  int highest_rate = 150'000;
};

ChipTiming chip_timing(FtdiChip chip);

/// The chip's sample packets: each IN packet brings `payload` samples (its
/// wMaxPacketSize less the two status bytes), and a packet that is not
/// full waits for the latency timer. A write is padded to whole packets and
/// cut into chunks of `chunk` bytes: whole packets, within the FIFO.
struct Packets {
  std::size_t payload = 62;
  std::size_t chunk = 124;
  /// A stream's bytes written and not yet read back, at most: whole
  /// packets within the FIFO and one packet more, which the chip holds on
  /// its way in (an OUT packet is taken whole or not at all).
  std::size_t ahead = 186;
  /// A stream's bytes written and not yet read back, at the least: the
  /// chunk, one packet held on its way in and a chunk more, so that the
  /// chip has the next packets to clock while the host takes one.
  std::size_t stream_ahead = 310;
};
/// For a chip with `timing` whose bulk endpoints take `max_packet_size`.
Packets packets_for(const ChipTiming& timing, int max_packet_size);

/// How long the writes of a stream may run ahead of the samples read back,
/// in the chip's time: short beside libusb's timeouts (kUsbTimeoutMs, each
/// counted from the write's submission) and beside the 100 ms a signal's raw
/// write waits behind the bytes already queued.
inline constexpr std::int64_t kStreamAheadNs = 20'000'000;
/// Each write of a stream is at most libftdi's write chunk, so that each is
/// one bulk transfer and all of them are queued on the endpoint at once.
inline constexpr std::size_t kStreamWriteBytes = 4096;

/// How a stream of `stream_packets` sample packets is written and read
/// back: its writes submitted ahead of the samples read back by `ahead`
/// bytes at most, each bulk read asking for `read_packets` packets.
struct StreamPlan {
  std::size_t ahead = 310;
  std::size_t read_packets = 1;
};
/// `ahead` is what the chip clocks in kStreamAheadNs at `ticks_per_second`
/// (its slowest), in whole packets, and never less than
/// packets.stream_ahead. A stream within it is read back in one bulk read,
/// so that the host controller takes packet after packet with no
/// turnaround and the chip's FIFO never fills; a longer one in reads of
/// half of it, so that the chip has the other half to clock while the host
/// takes one (the last read may then wait for the latency timer).
StreamPlan stream_plan(const Packets& packets, std::size_t stream_packets, double ticks_per_second);

/// Whether a stream of `bytes` is padded to whole packets of `payload`
/// samples: when the padding clocks in less time, at `ticks_per_second`,
/// than `latency_ns`, the latency timer that would otherwise send the last
/// part packet. A slow unit's padding would hold the lines for longer than
/// that wait.
bool pads_stream(std::size_t bytes, std::size_t payload, double ticks_per_second,
                 std::int64_t latency_ns);

/// How many ticks a delay unit is played as: about `target`, and never
/// more than `most`, so that an exchange (27 units) fills one sample
/// packet at most.
struct TickRange {
  std::int64_t target = 1;
  std::int64_t most = 1;
  /// How much longer than needed the rate in use may make a unit that the
  /// link measured shorter before the rate is set again (a control
  /// request): little where a unit is one tick, whose length is the rate's
  /// alone; more where a unit is many ticks, whose count follows the unit.
  double rate_slack = 1.5;
};
TickRange tick_range(const Packets& packets);
/// For exchanges played in streams (window= above 1), where a stream is
/// padded to whole packets once: a unit of one tick, and the rate set again
/// whenever a unit would take more (a refined unit a little longer) or a
/// unit measured shorter would be played 5 % longer than it, so that a USB
/// transfer carries as many exchanges as it can at the wire's pace.
TickRange stream_tick_range(const Packets& packets);

/// libftdi accepts a rate when the divisor it can program is within about
/// 5 % of it: the chip may run that much faster than asked.
inline constexpr double kRateTolerance = 1.05;
/// A timed chip is taken to run up to this much faster than timed.
inline constexpr double kTimingMargin = 1.125;

/// The fastest the chip may tick at `rate` with `ticks_per_rate`: the
/// figure itself, raised by kRateTolerance.
double fastest_ticks_per_second(int rate, double ticks_per_rate);

/// Ticks per delay unit of `unit_ns` at `rate`: enough that the unit is
/// never shorter than `unit_ns` even at the fastest ticks, and at least 1.
std::int64_t ticks_per_unit(std::int64_t unit_ns, int rate, double ticks_per_rate);

/// The rate, from timing.lowest_rate to timing.highest_rate, at which a
/// unit of `unit_ns` is about `target_ticks` ticks.
int rate_for_unit(std::int64_t unit_ns, double ticks_per_rate, const ChipTiming& timing,
                  std::int64_t target_ticks);

/// Timing a chip at open: the same number of chunks of each length, whole
/// packets each, so that the round trips cancel out and no packet waits
/// for the latency timer.
struct TimingRun {
  int rate = 3000;
  std::size_t chunks = 8;
  std::size_t short_chunk = 62;
  std::size_t repeats = 3;
};
/// The ticks per unit of rate measured: (long - short) chunk bytes over the
/// difference of the shortest times, with kTimingMargin; `fallback` (the
/// fastest figure any source gives) when the times make no sense.
double measured_ticks_per_rate(const TimingRun& run, std::size_t long_chunk, std::int64_t short_ns,
                               std::int64_t long_ns, double fallback);

/// The fastest figure any source gives for the chips that are timed: 16 x
/// the rate programmed, which libftdi makes 4 x the rate asked.
inline constexpr double kFastestClaimedTicksPerRate = 64;

}  // namespace lpt

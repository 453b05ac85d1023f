/*
 * Does the arithmetic that turns a chip's figures into a bit-bang rate, ticks per delay unit, and
 * packet and stream sizes, without keeping state or touching a device. A chip's timing goes into
 * packets_for, whose result the tick ranges and the stream plan take; a range's target is what
 * rate_for_unit aims at. Rates are rounded down and ticks up, so that a delay errs towards too
 * long.
 */
#include "platform/linux/ftdi/ftdi_timing.h"

#include <algorithm>
#include <cmath>

namespace lpt {

ChipTiming chip_timing(FtdiChip chip) {
  // FIFO sizes: pyftdi's FIFO_SIZES (the chip-to-host side); ticks: on the
  // -H chips 5 x the baud rate programmed from the 12 MHz reference, which
  // libftdi makes 4 x the rate asked (pyftdi, libftdi list measurements).
  switch (chip) {
    case FtdiChip::AM:
    case FtdiChip::BM: return {};
    case FtdiChip::FT232H: return {true, 1024, 20, 200, 500'000};
    case FtdiChip::FT2232H: return {true, 4096, 20, 200, 500'000};
    case FtdiChip::FT4232H: return {true, 2048, 20, 200, 500'000};
    case FtdiChip::FT230X: return {true, 512, 0, 200, 150'000};
    case FtdiChip::FT2232C:
    case FtdiChip::FT232R:
    case FtdiChip::Unknown: break;
  }
  // These chips get no tick figure, only 0, so they have to be timed; an unknown chip is taken to
  // have the smallest FIFO.
  return {true, 128, 0, 200, 150'000};
}

double fastest_ticks_per_second(int rate, double ticks_per_rate) {
  return static_cast<double>(rate) * ticks_per_rate * kRateTolerance;
}

std::int64_t ticks_per_unit(std::int64_t unit_ns, int rate, double ticks_per_rate) {
  // The rounding error of the product must not cost a whole tick more.
  constexpr double kRounding = 1 - 1e-12;
  // For example, 1000 ns at rate 200000 with 20 ticks per rate is 4.2 ticks at the fastest, so 5
  // are played.
  const double ticks = std::ceil(static_cast<double>(unit_ns) *
                                 fastest_ticks_per_second(rate, ticks_per_rate) / 1e9 * kRounding);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(ticks));
}

Packets packets_for(const ChipTiming& timing, int max_packet_size) {
  constexpr int kStatusBytes = 2;
  Packets packets;
  packets.payload = static_cast<std::size_t>(std::max(max_packet_size - kStatusBytes, 1));
  // Capping the payload at the FIFO size keeps a chunk of at least one payload within it. With
  // 64-byte packets and a 128-byte FIFO: payload 62, chunk 124, ahead 186, stream_ahead 310.
  packets.payload = std::min(packets.payload, timing.in_flight);
  packets.chunk = std::max<std::size_t>(1, timing.in_flight / packets.payload) * packets.payload;
  packets.ahead = packets.chunk + packets.payload;
  packets.stream_ahead = packets.ahead + packets.chunk;
  return packets;
}

StreamPlan stream_plan(const Packets& packets, std::size_t stream_packets,
                       double ticks_per_second) {
  const double in_time = ticks_per_second * static_cast<double>(kStreamAheadNs) / 1e9;
  // stream_ahead is a multiple of the payload, so rounding down to whole packets never falls below
  // it. At 4,000,000 ticks per second, 20 ms is 80000 bytes, or 156 packets of 510; a longer
  // stream is read 78 packets at a time.
  const std::size_t ahead_packets =
      std::max(packets.stream_ahead, static_cast<std::size_t>(std::max(in_time, 0.0))) /
      packets.payload;
  StreamPlan plan;
  plan.ahead = ahead_packets * packets.payload;
  plan.read_packets = stream_packets <= ahead_packets ? std::max<std::size_t>(stream_packets, 1)
                                                      : std::max<std::size_t>(ahead_packets / 2, 1);
  return plan;
}

bool pads_stream(std::size_t bytes, std::size_t payload, double ticks_per_second,
                 std::int64_t latency_ns) {
  // The negated comparison refuses NaN as well as zero and negative speeds.
  if (payload == 0 || !(ticks_per_second > 0)) return false;
  // The outer remainder turns a full payload into 0: 130 bytes in payloads of 62 lack 56, while
  // 124 lack none.
  const std::size_t short_by = (payload - bytes % payload) % payload;
  return static_cast<double>(short_by) * 1e9 / ticks_per_second < static_cast<double>(latency_ns);
}

TickRange tick_range(const Packets& packets) {
  // An exchange's 27 units, and the byte that may follow them.
  constexpr std::int64_t kExchangeUnits = 27;
  TickRange range;
  // One byte is set aside before dividing: a payload of 62 allows 2 ticks per unit and 510 allows
  // 18. Below 28 the result is 0, which the next step raises to 1.
  const auto fitting = (static_cast<std::int64_t>(packets.payload) - 1) / kExchangeUnits;
  range.most = std::max<std::int64_t>(fitting, 1);
  // A tick less than the most: the rate's rounding may add one.
  range.target = std::max<std::int64_t>(range.most - 1, 1);
  return range;
}

TickRange stream_tick_range(const Packets& packets) {
  (void)packets;  // a stream is padded once, whatever an exchange's length
  constexpr double kOneTickSlack = 1.05;
  return {1, 1, kOneTickSlack};
}

int rate_for_unit(std::int64_t unit_ns, double ticks_per_rate, const ChipTiming& timing,
                  std::int64_t target_ticks) {
  const double unit = static_cast<double>(std::max<std::int64_t>(unit_ns, 1));
  const double rate =
      static_cast<double>(target_ticks) * 1e9 / (unit * ticks_per_rate * kRateTolerance);
  // Written as a negation so that an infinite or NaN rate, as from a ticks_per_rate of 0, ends at
  // the highest rate before the cast to int, which could not hold it.
  if (!(rate < static_cast<double>(timing.highest_rate))) return timing.highest_rate;
  return std::max(timing.lowest_rate, static_cast<int>(rate));
}

double measured_ticks_per_rate(const TimingRun& run, std::size_t long_chunk, std::int64_t short_ns,
                               std::int64_t long_ns, double fallback) {
  // Also keeps the unsigned subtraction of chunk lengths below from wrapping.
  if (long_chunk <= run.short_chunk || long_ns <= short_ns || run.rate <= 0) return fallback;
  const double ticks = static_cast<double>(run.chunks * (long_chunk - run.short_chunk));
  const double seconds = static_cast<double>(long_ns - short_ns) / 1e9;
  // With 8 chunks of 62 and of 124 bytes at rate 3000, 496 extra ticks in 10 ms give about 16.5
  // ticks per rate, or 18.6 with the margin.
  return ticks / seconds / static_cast<double>(run.rate) * kTimingMargin;
}

}  // namespace lpt

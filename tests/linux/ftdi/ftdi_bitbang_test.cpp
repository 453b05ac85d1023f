// The FTDI adapter's pure parts: the link's lines on the chip's pins, a
// waveform as bit-bang bytes with its samples, and the tick arithmetic.

#include <gtest/gtest.h>

#include <vector>

#include "link/waveforms.h"
#include "platform/linux/ftdi/ftdi_bitbang.h"
#include "platform/linux/ftdi/ftdi_timing.h"
#include "platform/port.h"

namespace lpt {
namespace {

FtdiOptions wired(FtdiPin out, FtdiPin clock, FtdiPin in) {
  FtdiOptions options;
  options.out = out, options.clock = clock, options.in = in;
  return options;
}

TEST(FtdiPins, DataBitsGoToTheirPinsInvertedWhereAskedAndInReadsAsStatusBitFive) {
  struct Case {
    FtdiOptions options;
    std::uint8_t outputs;
    std::uint8_t levels[4];  // for data 0, 1 (out), 2 (clock), 3
    std::uint8_t in_bit;
    bool in_inverted;
  };
  const std::vector<Case> cases = {
      {wired({0}, {1}, {2}), 0x03, {0x00, 0x01, 0x02, 0x03}, 0x04, false},
      {wired({3}, {5}, {0}), 0x28, {0x00, 0x08, 0x20, 0x28}, 0x01, false},
      {wired({0, true}, {1}, {2}), 0x03, {0x01, 0x00, 0x03, 0x02}, 0x04, false},
      {wired({0}, {1, true}, {2, true}), 0x03, {0x02, 0x03, 0x00, 0x01}, 0x04, true},
      {wired({7, true}, {6, true}, {5}), 0xC0, {0xC0, 0x40, 0x80, 0x00}, 0x20, false},
  };
  for (const Case& c : cases) {
    const FtdiPins pins(c.options);
    EXPECT_EQ(pins.outputs(), c.outputs);
    for (std::uint8_t data = 0; data < 4; ++data) {
      EXPECT_EQ(pins.levels_for(data), c.levels[data]) << "data " << int(data);
      // Bits the link never drives (the bring-up's 8) reach no pin.
      EXPECT_EQ(pins.levels_for(static_cast<std::uint8_t>(data | 0xFC)), c.levels[data]);
    }
    EXPECT_EQ(pins.status_for(c.in_bit), c.in_inverted ? 0 : pins::kDataIn);
    EXPECT_EQ(pins.status_for(static_cast<std::uint8_t>(~c.in_bit)),
              c.in_inverted ? pins::kDataIn : 0);
  }
}

/// A waveform's bytes and its samples' indices, planned alone.
struct Planned {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> sample_at;
};

Planned planned(const Waveform& waveform, const FtdiPins& pins, std::int64_t ticks) {
  Planned plan;
  append_waveform(waveform, pins, ticks, plan.bytes, plan.sample_at);
  return plan;
}

TEST(BitBangPlan, AnExchangeHoldsEachStepItsTicksAndSamplesWithTheNextStepsFirstByte) {
  const FtdiPins pins{FtdiOptions{}};
  const Waveform exchange = exchange_waveform(0xA5);
  for (std::int64_t ticks : {1, 2, 5}) {
    SCOPED_TRACE(ticks);
    const Planned plan = planned(exchange, pins, ticks);
    // 27 units, the last step not sampled: no byte more.
    ASSERT_EQ(plan.bytes.size(), static_cast<std::size_t>(27 * ticks));
    ASSERT_EQ(plan.sample_at.size(), 8u);
    std::size_t at = 0;
    std::size_t sample = 0;
    for (const Waveform::Step& step : exchange) {
      for (std::int64_t i = 0; i < step.hold_units * ticks; ++i) {
        EXPECT_EQ(plan.bytes[at++], pins.levels_for(step.data));
      }
      // The pins at the end of the clock-high hold come back with the
      // falling edge's first byte.
      if (step.sample) {
        EXPECT_EQ(plan.sample_at[sample++], at);
      }
    }
    EXPECT_EQ(plan.sample_at[0], static_cast<std::size_t>(2 * ticks));
    EXPECT_EQ(plan.sample_at[7], static_cast<std::size_t>(23 * ticks));
  }
}

TEST(BitBangPlan, ALonePulseHasNoSamplesAndASampledLastStepGetsOneByteMore) {
  const FtdiPins pins{FtdiOptions{}};
  const Planned pulse = planned(lone_pulse_waveform(), pins, 3);
  EXPECT_EQ(pulse.bytes, (std::vector<std::uint8_t>{0, 0, 0, 2, 2, 2, 0, 0, 0}));
  EXPECT_TRUE(pulse.sample_at.empty());

  Waveform ends_sampled;
  ends_sampled.add(pins::kDataOut, 2, true);
  ends_sampled.add(pins::kClock, 0);  // no hold: still driven once
  ends_sampled.add(pins::kDataOut | pins::kClock, 1, true);
  const Planned plan = planned(ends_sampled, pins, 2);
  EXPECT_EQ(plan.bytes, (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 3, 3, 3}));
  ASSERT_EQ(plan.sample_at.size(), 2u);
  EXPECT_EQ(plan.sample_at[0], 4u);
  EXPECT_EQ(plan.sample_at[1], 7u) << "the extra byte brings the last step's sample";
}

TEST(BitBangPlan, AStreamIsEachWaveformsPlanOneAfterTheOtherWithItsSamplesMovedAlong) {
  const FtdiPins pins{FtdiOptions{}};
  Waveform ends_sampled;
  ends_sampled.add(pins::kDataOut, 1, true);
  ends_sampled.add(pins::kClock, 0, true);  // sampled last: a byte more
  const Waveform waveforms[] = {exchange_waveform(0x3C), lone_pulse_waveform(), ends_sampled,
                                exchange_waveform(0xFF)};
  for (std::int64_t ticks : {1, 3}) {
    SCOPED_TRACE(ticks);
    std::vector<std::uint8_t> bytes = {9};  // what the stream already holds
    std::vector<std::size_t> sample_at;
    std::vector<std::uint8_t> expected_bytes = {9};
    std::vector<std::size_t> expected_at;
    for (const Waveform& waveform : waveforms) {
      const Planned plan = planned(waveform, pins, ticks);
      for (std::size_t at : plan.sample_at) expected_at.push_back(expected_bytes.size() + at);
      expected_bytes.insert(expected_bytes.end(), plan.bytes.begin(), plan.bytes.end());
      append_waveform(waveform, pins, ticks, bytes, sample_at);
    }
    EXPECT_EQ(bytes, expected_bytes);
    EXPECT_EQ(sample_at, expected_at);
  }
}

TEST(FtdiTiming, AUnitIsNeverShorterThanAskedAtTheFastestTheChipMayTick) {
  const ChipTiming h = chip_timing(FtdiChip::FT232H);
  const TickRange range = tick_range(packets_for(h, 512));
  for (std::int64_t unit_ns : {50, 900, 2'500, 10'000, 33'333, 1'000'000, 10'000'000}) {
    SCOPED_TRACE(unit_ns);
    const int rate = rate_for_unit(unit_ns, h.ticks_per_rate, h, range.target);
    EXPECT_GE(rate, h.lowest_rate);
    EXPECT_LE(rate, h.highest_rate);
    const std::int64_t ticks = ticks_per_unit(unit_ns, rate, h.ticks_per_rate);
    const double fastest_tick_ns = 1e9 / fastest_ticks_per_second(rate, h.ticks_per_rate);
    EXPECT_GE(static_cast<double>(ticks) * fastest_tick_ns, static_cast<double>(unit_ns));
    if (rate > h.lowest_rate && rate < h.highest_rate) {
      EXPECT_GE(ticks, range.target);
      EXPECT_LE(ticks, range.target + 1);
    }
  }
  // An FT232H at 100000: 2 M ticks a second, 2.1 M at libftdi's tolerance.
  EXPECT_EQ(ticks_per_unit(10'000, 100'000, 20), 21);
  EXPECT_EQ(ticks_per_unit(1, 100'000, 20), 1);
}

TEST(FtdiTiming, AnExchangeFillsOneSamplePacketAtMostAndWritesArePaddedToWholePackets) {
  struct Case {
    FtdiChip chip;
    int max_packet_size;
    std::size_t payload, chunk;
    std::int64_t target, most;
    // Bytes in flight: whole packets within the FIFO towards the host
    // (1 KiB, 4 KiB, 128 bytes) and one packet more; a stream's at least a
    // chunk further ahead.
    std::size_t ahead, stream_ahead;
  };
  const std::vector<Case> cases = {
      {FtdiChip::FT232H, 512, 510, 1020, 17, 18, 1530, 2550},  // high speed
      {FtdiChip::FT2232H, 512, 510, 4080, 17, 18, 4590, 8670},
      {FtdiChip::FT232H, 64, 62, 992, 1, 2, 1054, 2046},  // an -H chip at full speed
      {FtdiChip::FT232R, 64, 62, 124, 1, 2, 186, 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(chip_name(c.chip)) + " " + std::to_string(c.max_packet_size));
    const Packets packets = packets_for(chip_timing(c.chip), c.max_packet_size);
    EXPECT_EQ(packets.payload, c.payload);
    EXPECT_EQ(packets.chunk, c.chunk);
    const TickRange range = tick_range(packets);
    EXPECT_EQ(range.target, c.target);
    EXPECT_EQ(range.most, c.most);
    EXPECT_LE(static_cast<std::size_t>(27 * range.most + 1), packets.payload);
    EXPECT_EQ(packets.ahead, c.ahead);
    EXPECT_EQ(packets.stream_ahead, c.stream_ahead);
    EXPECT_EQ(stream_tick_range(packets).target, 1) << "streams: a unit of one tick";
    EXPECT_EQ(stream_tick_range(packets).most, 1) << "and never two";
  }

  std::vector<std::uint8_t> bytes = {1, 2, 3};
  pad_to_packets(bytes, 5);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 3, 3}));
  pad_to_packets(bytes, 5);
  EXPECT_EQ(bytes.size(), 5u) << "whole packets already";
  bytes.push_back(7);
  pad_to_packets(bytes, 5);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 3, 3, 7, 7, 7, 7, 7}));
  std::vector<std::uint8_t> none;
  pad_to_packets(none, 5);
  EXPECT_TRUE(none.empty());
}

TEST(FtdiTiming, AStreamIsPaddedOnlyWhenThePaddingIsQuickerThanTheLatencyTimer) {
  struct Case {
    std::size_t bytes, payload;
    double ticks_per_second;
    bool padded;
  };
  const std::vector<Case> cases = {
      {6912, 510, 1e6, true},                             // 228 ticks: 0.23 ms
      {6912, 510, 1e5, false},                            // 2.3 ms: the timer's 1 ms is the shorter
      {6912, 510, 229e3, true},                           // just under 1 ms
      {6912, 510, 227e3, false}, {7140, 510, 1e3, true},  // whole packets already: nothing to add
      {6912, 62, 1e5, true},                              // an FT232R: 32 ticks
      {6912, 62, 2e4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(c.ticks_per_second));
    EXPECT_EQ(pads_stream(c.bytes, c.payload, c.ticks_per_second, 1'000'000), c.padded);
  }
}

TEST(FtdiTiming, AStreamIsQueuedWholeWhenItClocksWithinTheTimeAheadElseReadInHalves) {
  struct Case {
    FtdiChip chip;
    int max_packet_size;
    double ticks_per_second;
    std::size_t stream_packets;
    std::size_t ahead, read_packets;
  };
  const std::vector<Case> cases = {
      // A million ticks a second: 20 ms is 20000 ticks, 39 packets of 510.
      {FtdiChip::FT232H, 512, 1e6, 14, 39 * 510, 14},  // 256 exchanges of 27 ticks
      {FtdiChip::FT232H, 512, 1e6, 39, 39 * 510, 39},
      {FtdiChip::FT232H, 512, 1e6, 40, 39 * 510, 19},
      // The slowest rate: never less ahead than the FIFO's chunk twice and a
      // packet (5 packets), read back two at a time.
      {FtdiChip::FT232H, 512, 4000, 14, 2550, 2},
      {FtdiChip::FT232H, 512, 4000, 5, 2550, 5},
      {FtdiChip::FT232R, 64, 1e6, 112, 322 * 62, 112},
      {FtdiChip::FT232R, 64, 3200, 112, 310, 2},
      {FtdiChip::FT232H, 512, 1e6, 0, 39 * 510, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(chip_name(c.chip)) + " at " + std::to_string(c.ticks_per_second) +
                 " ticks/s, " + std::to_string(c.stream_packets) + " packets");
    const Packets packets = packets_for(chip_timing(c.chip), c.max_packet_size);
    const StreamPlan plan = stream_plan(packets, c.stream_packets, c.ticks_per_second);
    EXPECT_EQ(plan.ahead, c.ahead);
    EXPECT_EQ(plan.read_packets, c.read_packets);
    EXPECT_EQ(plan.ahead % packets.payload, 0u) << "whole packets";
    EXPECT_GE(plan.ahead, plan.read_packets * packets.payload) << "a read's samples all written";
  }
}

TEST(FtdiTiming, ATimedChipIsTakenFasterThanTimedAndNonsenseFallsBackToTheFastestClaim) {
  const TimingRun run;  // 8 chunks, 62 bytes short, at rate 3000
  // 8 x (124 - 62) ticks in 10 ms more: 49600 ticks/s, 16.5 per unit of rate.
  const double measured = measured_ticks_per_rate(run, 124, 5'000'000, 15'000'000, 64);
  // Taken an eighth faster than timed: 18.6.
  EXPECT_NEAR(measured, 18.6, 1e-9);
  EXPECT_EQ(measured_ticks_per_rate(run, 124, 15'000'000, 15'000'000, 64), 64);
  EXPECT_EQ(measured_ticks_per_rate(run, 124, 20'000'000, 15'000'000, 64), 64);
  EXPECT_EQ(measured_ticks_per_rate(run, 62, 5'000'000, 15'000'000, 64), 64);
}

TEST(FtdiTiming, OnlyChipsWithSynchronousBitBangAreTaken) {
  EXPECT_FALSE(chip_timing(FtdiChip::AM).sync_bitbang);
  EXPECT_FALSE(chip_timing(FtdiChip::BM).sync_bitbang);
  for (FtdiChip chip : {FtdiChip::FT232R, FtdiChip::FT2232C, FtdiChip::FT2232H, FtdiChip::FT4232H,
                        FtdiChip::FT232H, FtdiChip::FT230X}) {
    EXPECT_TRUE(chip_timing(chip).sync_bitbang) << chip_name(chip);
  }
}

TEST(FtdiTiming, BytesInFlightAndTicksAreTheChipsOwnFigures) {
  // tests/qemu/ftdi/CHIP-NOTES.md: the chip-to-host FIFO of each chip, and
  // the -H chips' 5 ticks per programmed baud, which libftdi makes 4 x the
  // rate asked: 20. The others are timed at open (0).
  struct Case {
    FtdiChip chip;
    std::size_t fifo_to_host;
    double ticks_per_rate;
  } cases[] = {
      {FtdiChip::FT232R, 128, 0},   {FtdiChip::FT2232H, 4096, 20}, {FtdiChip::FT4232H, 2048, 20},
      {FtdiChip::FT232H, 1024, 20}, {FtdiChip::FT230X, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(chip_name(c.chip));
    EXPECT_EQ(chip_timing(c.chip).in_flight, c.fifo_to_host);
    EXPECT_EQ(chip_timing(c.chip).ticks_per_rate, c.ticks_per_rate);
  }
  // The FT2232C's is 384 bytes: fewer in flight is safe.
  EXPECT_LE(chip_timing(FtdiChip::FT2232C).in_flight, 384u);
  EXPECT_EQ(chip_timing(FtdiChip::FT2232C).ticks_per_rate, 0);
}

}  // namespace
}  // namespace lpt

// The FTDI adapter over a fake chip: how the chip is taken, exchanges with
// the simulated device at several ticks per unit, the FIFO limit, a timed
// chip, the lines at every end.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "device/simulated_device.h"
#include "fakes/fake_ftdi_chip.h"
#include "fakes/rig.h"
#include "fakes/status_check.h"
#include "fakes/stopped_child.h"
#include "link/waveforms.h"
#include "platform/linux/ftdi/ftdi_port.h"
#include "platform/linux/signals/emergency.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::FakeFtdiChip;
using testing::SharedClock;

struct FtdiFixture : ::testing::Test {
  /// The adapter for "ftdi:`text`", the fake's cable wired the same way.
  std::unique_ptr<Port> make(const std::string& text = "") {
    Result<FtdiOptions> options = parse_ftdi_options(text);
    EXPECT_TRUE(options.ok());
    chip.cable = options.value();
    chip.device = device.get();
    return make_ftdi_port_on(options.value(), text.empty() ? "ftdi" : "ftdi:" + text,
                             std::make_unique<FakeFtdiChip>(chip),
                             std::make_unique<SharedClock>(chip.now_ns));
  }

  /// Plays `waveform` with a unit of `unit_ns`; the status samples.
  std::vector<std::uint8_t> play(Port& port, const Waveform& waveform, std::int64_t unit_ns) {
    std::vector<std::uint8_t> samples(waveform.samples());
    const Status failed = port.play(waveform, unit_ns, samples);
    EXPECT_TRUE(succeeded(failed)) << failed.error().message;
    return samples;
  }
  std::uint8_t exchange(Port& port, std::uint8_t byte, std::int64_t unit_ns) {
    return received_byte(play(port, exchange_waveform(byte), unit_ns));
  }
  /// Opened and linked as the bring-up does it: the write of 8, the lone
  /// pulse, the 0xA0 answered 0x80.
  std::unique_ptr<Port> linked(const std::string& text, std::int64_t unit_ns) {
    auto port = make(text);
    EXPECT_TRUE(succeeded(port->open()));
    EXPECT_TRUE(succeeded(port->write_data(8)));
    (void)play(*port, lone_pulse_waveform(), unit_ns);
    EXPECT_EQ(exchange(*port, 0xA0, unit_ns), 0x80);
    return port;
  }
  /// The exchanges of bytes 0, 1, ... count - 1.
  static std::vector<Waveform> counting_exchanges(int count) {
    std::vector<Waveform> stream;
    for (int i = 0; i < count; ++i)
      stream.push_back(exchange_waveform(static_cast<std::int16_t>(i)));
    return stream;
  }

  FakeFtdiChip::State chip;
  ReceivedBytes received;
  std::unique_ptr<SimulatedDevice> device =
      std::make_unique<SimulatedDevice>(SimOptions{}, &received);
};

TEST_F(FtdiFixture, TakesTheChipInLibftdisOrderWithTheLatencyTimerAtOneMillisecond) {
  auto port = make();
  EXPECT_EQ(port->describe(), "ftdi");
  EXPECT_TRUE(port->plays_waveforms());
  EXPECT_TRUE(chip.log.empty()) << "nothing is opened before open()";
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_GE(chip.log.size(), 8u);
  // Each read a packet long: it ends with the packet that brings the samples.
  EXPECT_EQ(std::vector<std::string>(chip.log.begin(), chip.log.begin() + 7),
            (std::vector<std::string>{"find 0403:6014", "interface 0", "open LPT0001",
                                      "read chunk 512", "latency 1", "bitmode 3 4", "purge"}));
  // The rate after the mode, so that libftdi takes it for a bit-bang rate.
  EXPECT_TRUE(chip.log[7].starts_with("baud ")) << chip.log[7];
  EXPECT_EQ(chip.mode, 0x04) << "BITMODE_SYNCBB";
  EXPECT_EQ(chip.outputs, 0x03) << "OUT and CLOCK driven, IN an input";
  EXPECT_TRUE(chip.bytes.empty()) << "no level is driven before the link drives one";
  ASSERT_TRUE(succeeded(port->open())) << "a second open does nothing";
  EXPECT_EQ(std::count(chip.log.begin(), chip.log.end(), "open LPT0001"), 1);
}

TEST_F(FtdiFixture, EachExchangeIsOneWriteAndTheRepliesAreTheDevicesAtSeveralTicksPerUnit) {
  struct Case {
    std::int64_t unit_ns;
    std::int64_t ticks;                    // per unit, as played
    std::vector<int> writes_per_exchange;  // their sizes
    std::size_t read_at_most = 1u << 20;   // samples a read of the chip returns
  };
  // Each write is padded to whole 510-sample packets, at most two (1020
  // bytes, within the FT232H's 1 KiB FIFO) a chunk.
  const std::vector<Case> cases = {
      {40, 1, {510}},                 // at the highest rate a unit is one tick
      {10'000, 17, {510}},            // the usual: an exchange fills a packet
      {10'000'000, 42, {1020, 510}},  // at the lowest rate: more than the FIFO, two chunks
      {10'000, 17, {510}, 62},        // the samples come back a few at a time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit_ns) + " ns, reads of " + std::to_string(c.read_at_most));
    chip = {};
    chip.read_at_most = c.read_at_most;
    received.bytes.clear();
    device = std::make_unique<SimulatedDevice>(SimOptions{}, &received);
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    ASSERT_TRUE(succeeded(port->write_data(8)));
    (void)play(*port, lone_pulse_waveform(), c.unit_ns);
    ASSERT_EQ(exchange(*port, 0xA0, c.unit_ns), 0x80) << "linked at the first attempt";
    chip.writes.clear();
    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 40; ++i) {
      const auto byte = static_cast<std::uint8_t>(i * 37 + 5);
      sent.push_back(byte);
      ASSERT_EQ(exchange(*port, byte, c.unit_ns), i) << "exchange " << i;
    }
    EXPECT_EQ(received.bytes, sent);
    EXPECT_TRUE(device->breaches().empty()) << device->breaches().front();
    EXPECT_EQ(chip.stalls, 0);
    ASSERT_EQ(chip.writes.size(), 40 * c.writes_per_exchange.size());
    int last_exchange = 0;
    for (std::size_t i = 0; i < c.writes_per_exchange.size(); ++i) {
      EXPECT_EQ(chip.writes[i], c.writes_per_exchange[i]);
      last_exchange += c.writes_per_exchange[i];
    }
    // The last exchange's first bit: data set up for a unit, then the clock high.
    const std::size_t first = chip.bytes.size() - static_cast<std::size_t>(last_exchange);
    std::int64_t setup = 0;
    while (chip.bytes[first + static_cast<std::size_t>(setup)] == chip.bytes[first]) ++setup;
    EXPECT_EQ(setup, c.ticks) << "ticks a unit";
  }
}

TEST_F(FtdiFixture, PortBOfAnFt2232hIsTheInterfaceTaken) {
  chip.devices = {{{0x0403, 0x6010}, 1, 3, "1-2", "LPT0002", "FT2232H fake", true}};
  chip.chip = FtdiChip::FT2232H;
  auto port = make("type=2232H,port=B");
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_GE(chip.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(chip.log.begin(), chip.log.begin() + 3),
            (std::vector<std::string>{"find 0403:6010", "interface 1", "open LPT0002"}));
  EXPECT_TRUE(succeeded(port->release()));
}

TEST_F(FtdiFixture, PlainFtdiFindsAnFt4232hWithoutItsType) {
  chip.devices = {{{0x0403, 0x6011}, 1, 4, "1-3", "LPT0004", "FT4232H fake", true}};
  chip.chip = FtdiChip::FT4232H;
  auto port = make("");
  ASSERT_TRUE(succeeded(port->open()))
      << "an FT4232H is a chip type= knows, so plain ftdi looks for it";
  EXPECT_NE(std::find(chip.log.begin(), chip.log.end(), "open LPT0004"), chip.log.end());
  EXPECT_TRUE(succeeded(port->release()));
}

TEST_F(FtdiFixture, InvertedPinsElsewhereOnThePortCarryTheSameUpload) {
  auto port = make("out=~4,clock=6,in=~1");
  ASSERT_TRUE(succeeded(port->open()));
  EXPECT_EQ(chip.outputs, 0x50);
  ASSERT_TRUE(succeeded(port->write_data(8)));
  EXPECT_EQ(chip.pins & chip.outputs, 0x10) << "data out low is pin 4 high";
  (void)play(*port, lone_pulse_waveform(), 10'000);
  ASSERT_EQ(exchange(*port, 0xA0, 10'000), 0x80);
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(exchange(*port, static_cast<std::uint8_t>(0xF0 + i), 10'000), i);
  EXPECT_EQ(received.bytes.size(), 10u);
  EXPECT_EQ(received.bytes.back(), 0xF9);
}

TEST_F(FtdiFixture, AWholeUploadThroughTheLinkDeliversTheFileAndItsClosingZero) {
  auto port = make();
  testing::Rig rig(*port, "F.BIN");
  std::vector<std::uint8_t> file(700);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13);
  rig.files.add("F.BIN", file);
  EXPECT_EQ(rig.run([&] { run_upload(rig.run_context); }), ExitStatus::Completed);
  file.push_back(0);
  EXPECT_EQ(received.bytes, file);
  // The write of 8, the lone pulse and the 0xA0, then one write an exchange.
  EXPECT_EQ(chip.writes.size(), 1 + 2 + file.size());
  EXPECT_EQ(chip.reads, static_cast<int>(chip.writes.size())) << "and one read of its samples";
}

TEST_F(FtdiFixture, AWindowCarriesTheSameUploadInFewerWritesAndReads) {
  struct Case {
    FtdiChip type;
    std::size_t window;
    std::size_t writes;                // in all, the bring-up's included
    std::set<std::string> read_sizes;  // the bytes a bulk read asked for
  };
  // An FT232H (1 KiB FIFO, 510 samples a packet) and an FT232R (128 bytes,
  // 62 a packet, its tick timed at open). One at a time: the write of 8,
  // the lone pulse, the 0xA0, then a write an exchange. In streams, a unit
  // is a tick, so an exchange is 27 bytes; a stream is padded to whole
  // packets, queued whole in writes of 4096 bytes at most (it clocks in
  // far less than 20 ms) and read back in one bulk read. 701 exchanges:
  // 256, 256, 189.
  const std::vector<Case> cases = {
      {FtdiChip::FT232H, 1, 3 + 701, {"512"}},
      // 16 x 27 = 432 bytes: one packet a stream; 16 + 16 + 12 streams.
      {FtdiChip::FT232H, 16, 3 + 44, {"512"}},
      // 256 x 27 = 6912 bytes: 14 packets (7140 bytes), two writes, one
      // read of 14 x 512; 189 x 27 = 5103: 11 packets, two writes.
      {FtdiChip::FT232H, 256, 3 + 2 + 2 + 2, {"512", "7168", "5632"}},
      {FtdiChip::FT232R, 1, 3 + 701, {"64"}},
      // 6912 bytes: 112 packets of 62 (6944 bytes); 5103: 83 (5146).
      {FtdiChip::FT232R, 256, 3 + 2 + 2 + 2, {"64", "7168", "5312"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + ", window " + std::to_string(c.window));
    chip = {};
    received.bytes.clear();
    device = std::make_unique<SimulatedDevice>(SimOptions{}, &received);
    if (c.type == FtdiChip::FT232R) {
      chip.chip = FtdiChip::FT232R;
      chip.devices = {{{0x0403, 0x6001}, 1, 3, "1-2", "A10K", "FT232R USB UART", true}};
      chip.ticks_per_rate = 64;
      chip.fifo = 128;
      chip.max_packet_size = 64;
    }
    auto port = make("window=" + std::to_string(c.window));
    testing::Rig rig(*port, "F.BIN");
    std::vector<std::uint8_t> file(700);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13);
    rig.files.add("F.BIN", file);
    // Opened first, so that the FT232R's timing is not counted.
    ASSERT_TRUE(succeeded(port->open()));
    chip.writes.clear();
    EXPECT_EQ(rig.run([&] { run_upload(rig.run_context); }), ExitStatus::Completed);
    file.push_back(0);
    EXPECT_EQ(received.bytes, file);
    EXPECT_TRUE(device->breaches().empty()) << device->breaches().front();
    EXPECT_EQ(chip.stalls, 0) << "no write past the FIFO, none left unfinished";
    const std::vector<int>& writes = chip.writes;
    EXPECT_EQ(writes.size(), c.writes);
    // A stream's packets are submitted without waiting, each waited for
    // once; one exchange at a time stays on the synchronous calls.
    EXPECT_EQ(chip.submits, c.window == 1 ? 0 : static_cast<int>(c.writes - 3));
    EXPECT_EQ(chip.dones, chip.submits);
    // Each read a packet one at a time (set once, at open); in streams
    // the whole stream's.
    std::set<std::string> read_sizes;
    int read_size_calls = 0;
    for (const std::string& entry : chip.log) {
      if (entry.rfind("read chunk ", 0) == 0) {
        read_sizes.insert(entry.substr(11));
        ++read_size_calls;
      }
    }
    EXPECT_EQ(read_sizes, c.read_sizes);
    if (c.window == 1) {
      EXPECT_EQ(read_size_calls, 1) << "set once, at open";
    }
  }
}

TEST_F(FtdiFixture, AStreamWhoseWriteFailsEndsWithTheDeviceNamedAndEveryWriteWaitedFor) {
  // The submit refused, a write that ended wrong, a read that failed with
  // writes still in flight.
  for (const char* call : {"submit", "done", "read"}) {
    SCOPED_TRACE(call);
    chip = {};
    received.bytes.clear();
    device = std::make_unique<SimulatedDevice>(SimOptions{}, &received);
    // 256 exchanges: two writes.
    auto port = make("window=256");
    ASSERT_TRUE(succeeded(port->open()));
    const std::vector<Waveform> stream = counting_exchanges(256);
    std::vector<std::uint8_t> samples(256 * Waveform::kMaxSamples);
    chip.fail[call] = -4;
    const Status failed = port->play_stream(stream, 1'000, samples);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find(std::string(call) == "read" ? "reading the pins of"
                                                                      : "writing the pins of"),
              std::string::npos)
        << failed.error().message;
    EXPECT_NE(failed.error().message.find("LPT0001"), std::string::npos) << failed.error().message;
    EXPECT_EQ(chip.dones, chip.submits) << "no write left in flight";
    if (std::string(call) != "submit") {
      EXPECT_GT(chip.submits, 1) << "several were in flight";
    }
  }
}

TEST_F(FtdiFixture, AStreamsUnitStaysOneTickAndFollowsTheUnitWhenItIsRefined) {
  auto port = linked("window=16", 1'000);
  const std::vector<Waveform> stream = counting_exchanges(16);
  std::vector<std::uint8_t> samples(16 * Waveform::kMaxSamples);
  // The unit as first measured, refined 30 % longer, then shorter again,
  // then 3 % shorter: 16 exchanges of 27 one-tick units fit one 510-sample
  // packet each time, and a tick is never shorter than the unit nor much
  // longer (the chip's 5 % tolerance, the rate's 5 % slack).
  const std::int64_t units[] = {1'000, 1'300, 1'000, 970};
  for (const std::int64_t unit_ns : units) {
    SCOPED_TRACE(unit_ns);
    chip.writes.clear();
    ASSERT_TRUE(succeeded(port->play_stream(stream, unit_ns, samples)));
    EXPECT_EQ(chip.writes, std::vector<int>{510});
    const double tick_ns = 1e9 / (chip.rate * chip.ticks_per_rate);
    EXPECT_GE(tick_ns, static_cast<double>(unit_ns)) << "never shorter than the unit";
    EXPECT_LE(tick_ns, static_cast<double>(unit_ns) * 1.05 * 1.05) << "nor much longer";
  }
  // At open, for 1000, 1300 and 1000 again; 970 keeps the last.
  EXPECT_EQ(chip.rates.size(), 4u) << "a unit 3 % shorter keeps the rate";
  EXPECT_EQ(received.bytes.size(), 64u);
  EXPECT_TRUE(device->breaches().empty()) << device->breaches().front();
}

TEST_F(FtdiFixture, AStreamLongerThanTheTimeAheadIsWrittenAndReadInPartsWithEverySampleRight) {
  // A 200 us unit: a tick a unit, under 5000 ticks a second. 256
  // exchanges are 6912 bytes, 13.6 packets, 1.4 s of clocking, not padded
  // (the padding would hold the lines far longer than the latency timer
  // waits): the writes run at most 5 packets ahead (the least), each read
  // takes 2, the last a part packet.
  auto port = linked("window=256", 200'000);
  const std::vector<Waveform> stream = counting_exchanges(256);
  std::vector<std::uint8_t> samples(256 * Waveform::kMaxSamples);
  chip.writes.clear();
  chip.log.clear();
  chip.read_at_most = 700;  // packets do not always come whole to a read
  ASSERT_TRUE(succeeded(port->play_stream(stream, 200'000, samples)));
  EXPECT_EQ(chip.rate, 238);
  int written = 0;
  for (const int size : chip.writes) {
    EXPECT_LE(size, 2550);
    written += size;
  }
  EXPECT_EQ(written, 256 * 27);
  EXPECT_GT(chip.writes.size(), 2u) << "written in parts";
  EXPECT_EQ(chip.log, std::vector<std::string>{"read chunk 1024"});
  EXPECT_EQ(chip.stalls, 0);
  EXPECT_EQ(chip.dones, chip.submits);
  std::vector<std::uint8_t> sent(256);
  for (int i = 0; i < 256; ++i) sent[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(received.bytes, sent);
  EXPECT_TRUE(device->breaches().empty()) << device->breaches().front();
}

TEST_F(FtdiFixture, AWrongReplyInAWindowEndsTheRunWithTheRestOfItsStreamSent) {
  for (const std::size_t window : {1u, 64u}) {
    SCOPED_TRACE(window);
    chip = {};
    received.bytes.clear();
    SimOptions options;
    options.bad_reply_at = 300;
    device = std::make_unique<SimulatedDevice>(options, &received);
    auto port = make("window=" + std::to_string(window));
    testing::Rig rig(*port, "F.BIN");
    rig.files.add("F.BIN", std::vector<std::uint8_t>(1000, 0x55));
    EXPECT_EQ(rig.run([&] { run_upload(rig.run_context); }), ExitStatus::CommunicationError);
    // The reply of exchange 301 (offset 300) was wrong; a window's stream
    // (256 to 319) went out whole.
    EXPECT_EQ(received.bytes.size(), window == 1 ? 301u : 320u);
    EXPECT_NE(rig.termination.note().find("exchange 301 of 1001 (byte offset 300"),
              std::string::npos)
        << rig.termination.note();
  }
}

TEST_F(FtdiFixture, AChipWhoseTickIsNotKnownIsTimedAndItsUnitsAreNeverShort) {
  for (double real_ticks_per_rate : {4.0, 16.0, 64.0}) {
    SCOPED_TRACE(real_ticks_per_rate);
    chip = {};
    chip.chip = FtdiChip::FT232R;
    chip.devices = {{{0x0403, 0x6001}, 1, 3, "1-2", "A10K", "FT232R USB UART", true}};
    chip.ticks_per_rate = real_ticks_per_rate;
    chip.fifo = 128;
    chip.max_packet_size = 64;
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    EXPECT_GE(chip.rates.size(), 2u) << "timed at one rate, then set for the units";
    // The unit as the link measures it, then a shorter one (refined): the
    // rate follows, so a unit is a tick or two, never shorter than asked.
    for (std::int64_t unit_ns : {10'000, 2'000}) {
      chip.writes.clear();
      const std::size_t start = chip.bytes.size();
      (void)play(*port, lone_pulse_waveform(), unit_ns);
      ASSERT_EQ(chip.writes.size(), 1u);
      const auto high = static_cast<double>(std::count(
          chip.bytes.begin() + static_cast<std::ptrdiff_t>(start), chip.bytes.end(), 0x02));
      const double unit_as_played = high * 1e9 / (chip.rate * real_ticks_per_rate);
      EXPECT_GE(unit_as_played, static_cast<double>(unit_ns));
      EXPECT_LE(unit_as_played, static_cast<double>(unit_ns) * 2.5) << unit_ns;
    }
    chip.writes.clear();
    (void)exchange(*port, 0x5A, 2'000);
    EXPECT_EQ(chip.writes, std::vector<int>{62}) << "an exchange in one 64-byte packet";
    EXPECT_EQ(chip.stalls, 0);
  }
}

TEST_F(FtdiFixture, ReleaseSetsTheLinesLowThroughLibftdiOnlyWhenOneIsHigh) {
  struct Case {
    const char* options;
    std::uint8_t last_byte;          // the exchange's byte: bit 0 is the level left on OUT
    std::vector<std::uint8_t> tail;  // what release writes, one packet of ticks of it
  };
  const std::vector<Case> cases = {
      {"", 0x00, {}}, {"", 0x01, {0x00}}, {"out=~0", 0x01, {0x01}}, {"out=~0", 0x02, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.last_byte));
    chip = {};
    auto port = make(c.options);
    ASSERT_TRUE(succeeded(port->open()));
    (void)exchange(*port, c.last_byte, 10'000);
    const std::size_t before = chip.bytes.size();
    EXPECT_TRUE(succeeded(port->release()));
    std::vector<std::uint8_t> tail(chip.bytes.begin() + static_cast<std::ptrdiff_t>(before),
                                   chip.bytes.end());
    EXPECT_EQ(tail.size(), c.tail.empty() ? 0u : 510u);
    tail.erase(std::unique(tail.begin(), tail.end()), tail.end());
    EXPECT_EQ(tail, c.tail);
    EXPECT_TRUE(chip.raw_bytes.empty());
    EXPECT_FALSE(chip.open);
    EXPECT_EQ(chip.mode, 0x04) << "left in synchronous bit-bang mode, driving the lines low";
    EXPECT_TRUE(succeeded(port->release()));
    EXPECT_EQ(std::count(chip.log.begin(), chip.log.end(), "close"), 1) << "released once";
  }
}

TEST_F(FtdiFixture, AStopSetsTheLinesLowByTheRawWriteAndTheirStaleSamplesAreDropped) {
  std::unique_ptr<Port> port;
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        port = make();
        // Data out high, the clock low: the stop makes no clock edge.
        const bool ok = port->open().ok() && port->write_data(1).ok();
        return ok && chip.raw_bytes.empty();
      },
      [&] {
        // Low at the stop, as they were again on continuing.
        const bool raw = chip.raw_bytes == std::vector<std::uint8_t>{0x00, 0x01};
        const int purges = chip.purges;
        (void)play(*port, lone_pulse_waveform(), 10'000);
        const bool reply = exchange(*port, 0xA0, 10'000) == 0x80;
        return raw && chip.purges == purges + 1 && reply;
      }));
}

TEST_F(FtdiFixture, TheLastResortSetsTheLinesLowByTheRawWrite) {
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(2)));
  run_emergency_actions();
  EXPECT_EQ(chip.raw_bytes, (std::vector<std::uint8_t>{0x00}));
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(chip.raw_bytes.size(), 1u) << "the ordinary end writes through libftdi only";

  // Without libusb's descriptor the lines stay as they are at the last
  // resort; the ordinary end still lowers them.
  chip = {};
  chip.raw_prepared = false;
  port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(2)));
  run_emergency_actions();
  EXPECT_TRUE(chip.raw_bytes.empty());
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(chip.bytes.back(), 0x00);
}

TEST_F(FtdiFixture, AChipThatStopsAnsweringEndsTheRunOnceAndTheEndWaitsOnItNoMore) {
  // A frozen chip: libftdi's read times out (its timeout set to about the
  // patience of a short read), or the reads bring nothing until the
  // patience runs out. Either way no sample came, and the end lowers the
  // lines by one brief raw write, not by another libftdi write left to time
  // out.
  const struct {
    const char* what;
    void (*freeze)(FakeFtdiChip::State&);
  } cases[] = {
      {"the read times out", [](FakeFtdiChip::State& c) { c.fail["read"] = kUsbTimedOut; }},
      {"the reads bring nothing", [](FakeFtdiChip::State& c) { c.withhold_samples = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chip = {};
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    (void)exchange(*port, 0xA0, 10'000);
    c.freeze(chip);
    std::vector<std::uint8_t> samples(8);
    const Status failed = port->play(exchange_waveform(0x01), 10'000, samples);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, ErrorCode::DeviceIoError);
    EXPECT_NE(failed.error().message.find(": no samples came at all in "), std::string::npos)
        << failed.error().message;
    EXPECT_NE(failed.error().message.find(" ms (510 were due); the chip stopped clocking"),
              std::string::npos)
        << failed.error().message;
    const std::size_t writes = chip.writes.size();
    (void)port->release();
    EXPECT_EQ(chip.writes.size(), writes) << "no libftdi write to a chip that does not answer";
    EXPECT_EQ(chip.raw_bytes, (std::vector<std::uint8_t>{0x00})) << "lowered by the raw write";
    EXPECT_FALSE(chip.open);
  }
}

TEST_F(FtdiFixture, ReadingTheStatusReadsThePinsAndInAsBitFive) {
  chip.loopback = true;
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(1)));
  Result<std::uint8_t> status = port->read_status();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), pins::kDataIn);
  ASSERT_TRUE(succeeded(port->write_data(2)));
  status = port->read_status();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), 0);
}

}  // namespace
}  // namespace lpt

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "fakes/link_rig.h"
#include "link/waveforms.h"
#include "platform/port.h"

namespace lpt {
namespace {

using testing::LinkRig;

/// Answers the eight reads of one exchange with the bits of `reply`, MSB first.
std::function<std::uint8_t(int)> replying(std::uint8_t reply, std::uint8_t other_bits = 0) {
  return [=](int read) {
    const bool bit = (reply >> (7 - read % 8)) & 1;
    return static_cast<std::uint8_t>(other_bits | (bit ? pins::kDataIn : 0));
  };
}

struct Exchanged {
  std::vector<std::uint8_t> writes;
  std::uint8_t reply;
  std::uint8_t left_on_port;
};

Exchanged exchange(std::int16_t byte, std::function<std::uint8_t(int)> status = {}) {
  LinkRig rig;
  rig.port.status = std::move(status);
  const std::uint8_t reply = rig.link.exchange_byte(byte);
  return {rig.port.writes, reply, rig.port.data};
}

TEST(ExchangeByte, SendsA0AsTheTwentyFourWritesMsbFirst) {
  const Exchanged e = exchange(0xA0, replying(0x80));
  const std::vector<std::uint8_t> expected = {1, 3, 1, 0, 2, 0, 1, 3, 1, 0, 2, 0,
                                              0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0};
  EXPECT_EQ(e.writes, expected);
  EXPECT_EQ(e.reply, 0x80);
}

TEST(ExchangeByte, ReadsStatusAfterClockHighAndItsUnitBeforeTheNextWrite) {
  LinkRig rig;
  std::string order;
  rig.port.on_write = [&](std::size_t, std::uint8_t) { order += 'w'; };
  std::int64_t units_at_read = -1;
  rig.port.on_read = [&](int read) {
    order += 'r';
    if (read == 0) units_at_read = static_cast<std::int64_t>(rig.delay.units_spent());
  };
  (void)rig.link.exchange_byte(0x5A);
  // Per bit: write data, write data+clock, read status, write data; the
  // first read after the set-up unit and the clock-high unit.
  std::string expected;
  for (int bit = 0; bit < 8; ++bit) expected += "wwrw";
  EXPECT_EQ(order, expected);
  EXPECT_EQ(units_at_read, 2);
  EXPECT_EQ(rig.delay.units_spent(), 27u);
}

TEST(ExchangeByte, ReplyIsStatusBitFiveOnly) {
  struct Case {
    std::function<std::uint8_t(int)> status;
    std::uint8_t reply;
  } cases[] = {
      {[](int) { return std::uint8_t{0xFF}; }, 255},
      {[](int) { return std::uint8_t{0x00}; }, 0},
      {[](int) { return std::uint8_t{0xDF}; }, 0},  // every bit but 5
      {replying(0x00, 0xC0), 0},                    // bits 7 and 6 ignored
      {replying(0x81, 0x18), 129},
      {replying(0x3C), 60},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exchange(0x00, c.status).reply, c.reply);
  }
}

TEST(ExchangeByte, WritesOnlyTheLowBitsAndLeavesDataBitZero) {
  struct Case {
    std::int16_t byte;
    std::vector<std::uint8_t> values_used;
    std::uint8_t left;
  } cases[] = {
      {0x00, {0, 2}, 0},       {0xFF, {1, 3}, 1}, {0x1A5, {0, 1, 2, 3}, 1},
      {0xA4, {0, 1, 2, 3}, 0}, {-1, {1, 3}, 1},  // sign-extended: every one of the low bits set
  };
  for (const Case& c : cases) {
    const Exchanged e = exchange(c.byte);
    std::vector<std::uint8_t> used;
    for (std::uint8_t w : e.writes) {
      EXPECT_EQ(w & ~3, 0) << "bits 2 to 7 must stay low";
      if (std::find(used.begin(), used.end(), w) == used.end()) used.push_back(w);
    }
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, c.values_used) << c.byte;
    EXPECT_EQ(e.left_on_port, c.left) << c.byte;
  }
  // 0x1A5 goes out as 0xA5.
  EXPECT_EQ(exchange(0x1A5).writes, exchange(0xA5).writes);
}

TEST(ExchangeByte, AnAdapterThatPlaysWaveformsGetsTheWholeExchangeAtOnce) {
  for (const std::int16_t byte : std::initializer_list<std::int16_t>{0x00, 0xA0, 0x5A, 0xFF}) {
    LinkRig pins;
    pins.port.status = replying(0xC3);
    const std::uint8_t pin_reply = pins.link.exchange_byte(byte);

    LinkRig whole;
    whole.port.plays = true;
    whole.port.status = replying(0xC3);
    const std::uint8_t whole_reply = whole.link.exchange_byte(byte);

    // The same levels and samples, driven by the adapter in one play.
    EXPECT_EQ(whole.port.writes, pins.port.writes) << byte;
    EXPECT_EQ(whole.port.reads, 8) << byte;
    EXPECT_EQ(whole_reply, pin_reply) << byte;
    ASSERT_EQ(whole.port.played.size(), 1u) << byte;
    EXPECT_EQ(whole.port.played[0].units(), 27) << byte;
    EXPECT_EQ(whole.port.played[0].samples(), 8u) << byte;
    // The adapter times the 27 units; the link spends only those it took
    // to measure a unit, and passes the unit on.
    EXPECT_GT(whole.port.play_units_ns[0], 0) << byte;
    // From then on an exchange spends no unit of its own, one check point.
    const std::uint64_t units = whole.delay.units_spent();
    const auto checks = whole.signals.checks;
    (void)whole.link.exchange_byte(byte);
    EXPECT_EQ(whole.delay.units_spent(), units) << byte;
    EXPECT_EQ(whole.signals.checks, checks + 1) << byte;
    EXPECT_EQ(whole.port.play_units_ns[1], whole.port.play_units_ns[0]) << byte;
  }
}

TEST(ExchangeByte, AStopWaitsForTheClockToBeLowAndLeavesTheWritesAsTheyWere) {
  // A stop asked for before each of the 27 units of an exchange and the 3 of
  // a lone pulse: taken where the clock is low, at most one unit late, and
  // the link then writes exactly what it would have written without it.
  const auto unstopped = [](bool lone_pulse) {
    LinkRig rig;
    lone_pulse ? rig.link.lone_pulse() : (void)rig.link.exchange_byte(0xB5);
    return rig.port.writes;
  };
  for (const bool lone_pulse : {false, true}) {
    const std::int64_t units = lone_pulse ? 3 : 27;
    for (std::int64_t asked = 1; asked <= units; ++asked) {
      LinkRig rig;
      std::int64_t taken_at = 0;
      std::uint8_t lines_at_stop = 0xFF;
      rig.signals.stop_at(asked, [&](std::int64_t check) {
        taken_at = check;
        lines_at_stop = rig.port.data;
      });
      lone_pulse ? rig.link.lone_pulse() : (void)rig.link.exchange_byte(0xB5);
      ASSERT_EQ(rig.signals.stops_taken, 1) << lone_pulse << " " << asked;
      EXPECT_EQ(lines_at_stop & pins::kClock, 0) << "clock high at the stop, unit " << asked;
      EXPECT_GE(taken_at, asked) << asked;
      EXPECT_LE(taken_at, asked + 1) << asked;
      EXPECT_EQ(rig.port.writes, unstopped(lone_pulse)) << asked;
    }
  }
}

TEST(ExchangeByte, ATerminatingSignalEndsTheRunAtOnceWithTheClockHighToo) {
  // The second unit of an exchange is the first bit's clock-high unit.
  for (const std::int64_t check : {1, 2, 3}) {
    LinkRig rig;
    rig.signals.fire_at(check, SIGINT);
    try {
      (void)rig.link.exchange_byte(0xFF);
      ADD_FAILURE() << check << ": the run went on";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 128 + SIGINT) << check;
    }
    EXPECT_EQ(rig.signals.checks, check);
    EXPECT_EQ(rig.delay.units_spent(), static_cast<std::uint64_t>(check - 1)) << check;
  }
}

TEST(Waveforms, TheExchangeHoldsEachLevelAUnitAndSamplesWithTheClockHigh) {
  const Waveform waveform = exchange_waveform(0xA0);
  ASSERT_EQ(waveform.size, 24u);
  for (std::size_t i = 0; i < waveform.size; ++i) {
    const Waveform::Step& step = waveform.steps[i];
    EXPECT_EQ(step.sample, i % 3 == 1) << i;
    EXPECT_EQ(step.sample, (step.data & pins::kClock) != 0) << i;
    EXPECT_EQ(step.hold_units, i == 23 ? 4 : 1) << i;
  }
  const Waveform pulse = lone_pulse_waveform();
  ASSERT_EQ(pulse.size, 3u);
  EXPECT_EQ(pulse.steps[1].data, pins::kClock);
  EXPECT_EQ(pulse.units(), 3);
  EXPECT_EQ(pulse.samples(), 0u);
}

TEST(LinkPort, AnAdapterFailureEndsTheRunWithTheFailureReported) {
  struct Case {
    const char* what;
    std::function<void(testing::FakePort&)> refuse;
  } cases[] = {
      {"open",
       [](testing::FakePort& p) {
         p.open_error = PlatformError{ErrorCode::PermissionDenied, "o"};
       }},
      {"write 5",
       [](testing::FakePort& p) {
         p.write_error = PlatformError{ErrorCode::DeviceIoError, "w"};
         p.write_error_from = 5;
       }},
      {"read 3",
       [](testing::FakePort& p) {
         p.read_error = PlatformError{ErrorCode::DeviceIoError, "r"};
         p.read_error_from = 3;
       }},
  };
  for (const Case& c : cases) {
    for (const bool plays : {false, true}) {
      LinkRig rig;
      rig.port.plays = plays;
      c.refuse(rig.port);
      try {
        (void)rig.link.exchange_byte(0x42);
        ADD_FAILURE() << c.what << ": the run went on";
      } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.status, 5) << c.what;
      }
      ASSERT_TRUE(rig.failures.failure.has_value()) << c.what;
      EXPECT_EQ(rig.port.opens, 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace lpt

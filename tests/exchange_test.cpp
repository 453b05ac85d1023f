#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "fakes/recording_port.h"
#include "link/delay.h"
#include "link/exchange.h"
#include "link/pins.h"

namespace lpt {
namespace {

using testing::RecordingPort;

/// Answers the eight reads of one exchange with the bits of `reply`, MSB first.
std::function<std::uint8_t(int)> replying(std::uint8_t reply, std::uint8_t other_bits = 0) {
  return [=](int read) {
    const bool bit = (reply >> (7 - read % 8)) & 1;
    return static_cast<std::uint8_t>(other_bits | (bit ? pins::kDataIn : 0));
  };
}

struct Exchanged {
  std::vector<std::uint8_t> writes;
  float reply;
  std::uint8_t left_on_port;
};

Exchanged exchange(std::int16_t byte, std::function<std::uint8_t(int)> status = {}) {
  RecordingPort port;
  port.status = std::move(status);
  DelayUnit delay;
  Link link(port, delay);
  float reply = -1.0f;
  link.exchange_byte(byte, reply);
  return {port.writes, reply, port.data};
}

TEST(ExchangeByte, SendsA0AsTheTwentyFourWritesMsbFirst) {
  const Exchanged e = exchange(0xA0, replying(0x80));
  const std::vector<std::uint8_t> expected = {1, 3, 1, 0, 2, 0, 1, 3, 1, 0, 2, 0,
                                              0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0};
  EXPECT_EQ(e.writes, expected);
  EXPECT_EQ(e.reply, 128.0f);
}

TEST(ExchangeByte, ReadsStatusAfterClockHighAndBeforeTheNextWrite) {
  RecordingPort port;
  DelayUnit delay;
  Link link(port, delay);
  float reply = 0;
  link.exchange_byte(0x5A, reply);
  // Per bit: write data, write data+clock, read status, write data.
  ASSERT_EQ(port.addresses.size(), 32u);
  for (int bit = 0; bit < 8; ++bit) {
    EXPECT_EQ(port.addresses[bit * 4 + 0], data_port);
    EXPECT_EQ(port.addresses[bit * 4 + 1], data_port);
    EXPECT_EQ(port.addresses[bit * 4 + 2], status_port);
    EXPECT_EQ(port.addresses[bit * 4 + 3], data_port);
  }
}

TEST(ExchangeByte, ReplyIsStatusBitFiveOnly) {
  struct Case {
    std::function<std::uint8_t(int)> status;
    float reply;
  } cases[] = {
      {[](int) { return std::uint8_t{0xFF}; }, 255.0f},
      {[](int) { return std::uint8_t{0x00}; }, 0.0f},
      {[](int) { return std::uint8_t{0xDF}; }, 0.0f},  // every bit but 5
      {replying(0x00, 0xC0), 0.0f},                    // bits 7 and 6 ignored
      {replying(0x81, 0x18), 129.0f},
      {replying(0x3C), 60.0f},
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

}  // namespace
}  // namespace lpt

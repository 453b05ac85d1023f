// Host-side tests of the fake's two models that the QEMU run cannot reach
// case by case: the baud divisor as libftdi's own encoder writes it, for
// each chip, and the bit-bang engine's samples (one per byte, the pins
// before the byte) and IN packet bookkeeping.

#include <gtest/gtest.h>
#include <libftdi1/ftdi.h>

#include <algorithm>
#include <string>

#include "bitbang_engine.h"
#include "chip_model.h"
#include "link_device.h"

// libftdi's encoder, exported for its own unit tests (not in ftdi.h).
extern "C" int convert_baudrate_UT_export(int baudrate, struct ftdi_context* ftdi,
                                          unsigned short* value, unsigned short* index);

namespace ftdi_fake {
namespace {

struct EncodedRate {
  const char* chip;
  ftdi_chip_type type;
  int baud;
  double ticks_per_baud;  // 5 from the -H chips' 12 MHz reference, else 16
};

class LibftdiEncoding : public ::testing::TestWithParam<EncodedRate> {};

TEST_P(LibftdiEncoding, DecodesToTheRateLibftdiPromises) {
  const EncodedRate rate = GetParam();
  ftdi_context* ftdi = ftdi_new();
  ASSERT_NE(ftdi, nullptr);
  ftdi->type = rate.type;
  unsigned short value = 0;
  unsigned short index = 0;
  const int promised = convert_baudrate_UT_export(rate.baud, ftdi, &value, &index);
  ftdi_free(ftdi);
  ASSERT_GT(promised, 0);

  const BaudSetting setting = decode_baud(*chip_named(rate.chip), value, index);
  // libftdi rounds its promise to a whole baud.
  EXPECT_NEAR(setting.baud, promised, 1.0) << "wValue " << value << " wIndex " << index;
  EXPECT_DOUBLE_EQ(setting.ticks_per_second, setting.baud * rate.ticks_per_baud);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, LibftdiEncoding,
    ::testing::Values(
        EncodedRate{"ft232h", TYPE_232H, 400, 16}, EncodedRate{"ft232h", TYPE_232H, 9600, 5},
        EncodedRate{"ft232h", TYPE_232H, 38400, 5}, EncodedRate{"ft232h", TYPE_232H, 400000, 5},
        EncodedRate{"ft232h", TYPE_232H, 3000000, 5}, EncodedRate{"ft232h", TYPE_232H, 8000000, 5},
        EncodedRate{"ft232h", TYPE_232H, 12000000, 5},
        EncodedRate{"ft2232h", TYPE_2232H, 115200, 5}, EncodedRate{"ft232r", TYPE_R, 300, 16},
        EncodedRate{"ft232r", TYPE_R, 9600, 16}, EncodedRate{"ft232r", TYPE_R, 115200, 16},
        EncodedRate{"ft232r", TYPE_R, 2000000, 16}, EncodedRate{"ft232r", TYPE_R, 3000000, 16},
        // Divisors 100 + 1/8 to 7/8: every eighths code, the
        // top code bit in wIndex bit 0 (R) or bit 8 (H).
        EncodedRate{"ft232r", TYPE_R, 29963, 16}, EncodedRate{"ft232r", TYPE_R, 29925, 16},
        EncodedRate{"ft232r", TYPE_R, 29888, 16}, EncodedRate{"ft232r", TYPE_R, 29851, 16},
        EncodedRate{"ft232r", TYPE_R, 29814, 16}, EncodedRate{"ft232r", TYPE_R, 29777, 16},
        EncodedRate{"ft232r", TYPE_R, 29740, 16}, EncodedRate{"ft232h", TYPE_232H, 119551, 5},
        EncodedRate{"ft232h", TYPE_232H, 118959, 5}),
    [](const ::testing::TestParamInfo<EncodedRate>& info) {
      return std::string(info.param.chip) + "_" + std::to_string(info.param.baud);
    });

constexpr std::uint8_t kLinkPins = 0x03;  // OUT and CLOCK; IN (bit 2) is the device's

class EngineTest : public ::testing::Test {
 protected:
  EngineTest()
      : device_(lpt::SimOptions{}, PinMap{}, false), engine_(*chip_named("ft232h"), device_) {
    engine_.set_latency(0);  // every packet due at once
  }
  void write(std::vector<std::uint8_t> bytes) {
    ASSERT_TRUE(engine_.take_out_packet(bytes.data(), bytes.size(), 512));
  }
  /// The link pins of the next `count` samples, gathered from as many IN
  /// packets as it takes (samples wait for the modelled pin clock). With
  /// `keep`, the last packet is handed back instead of sent.
  std::vector<std::uint8_t> samples(std::size_t count, InPacket* keep = nullptr) {
    std::vector<std::uint8_t> got;
    do {
      InPacket packet = *engine_.next_in_packet(510);
      EXPECT_TRUE(std::equal(kModemStatus.begin(), kModemStatus.end(), packet.bytes.begin()));
      for (std::size_t i = kModemStatus.size(); i < packet.bytes.size(); ++i)
        got.push_back(packet.bytes[i] & kLinkPins);
      if (keep != nullptr && got.size() >= count)
        *keep = packet;
      else
        engine_.in_packet_sent(packet);
    } while (got.size() < count);
    return got;
  }
  LinkDevice device_;
  BitBangEngine engine_;
};

TEST_F(EngineTest, EachSampleHoldsThePinsBeforeItsByte) {
  engine_.set_bitmode(kModeSync, kLinkPins);
  write({0x01, 0x03, 0x01, 0x00});
  EXPECT_EQ(samples(4), (std::vector<std::uint8_t>{0x00, 0x01, 0x03, 0x01}));
  write({0x02});
  EXPECT_EQ(samples(1), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(engine_.read_pins() & kLinkPins, 0x02);
}

TEST_F(EngineTest, OnlySynchronousModeReturnsSamples) {
  for (std::uint8_t mode : {kModeReset, kModeAsync}) {
    engine_.set_bitmode(mode, kLinkPins);
    write({0x01, 0x00});
  }
  const Counters counters = engine_.counters();
  EXPECT_EQ(counters.out_bytes_dropped, 2u);  // the UART mode's
  EXPECT_EQ(counters.ticks, 2u);              // the asynchronous mode's
  EXPECT_TRUE(samples(0).empty());
}

TEST_F(EngineTest, AWithdrawnPacketsSamplesComeBackInFrontUnlessPurged) {
  engine_.set_bitmode(kModeSync, kLinkPins);
  write({0x01, 0x03});
  InPacket withdrawn;
  EXPECT_EQ(samples(2, &withdrawn), (std::vector<std::uint8_t>{0x00, 0x01}));
  write({0x00});
  engine_.in_packet_withdrawn(std::move(withdrawn));
  EXPECT_EQ(samples(3), (std::vector<std::uint8_t>{0x00, 0x01, 0x03}));

  write({0x01});
  EXPECT_EQ(samples(1, &withdrawn).size(), 1u);
  engine_.purge_chip_to_host();
  engine_.in_packet_withdrawn(std::move(withdrawn));
  write({0x00});
  EXPECT_EQ(samples(1), (std::vector<std::uint8_t>{0x01}));  // only the byte after the purge
}

}  // namespace
}  // namespace ftdi_fake

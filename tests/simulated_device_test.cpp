#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/simulated_device.h"
#include "fakes/rig.h"
#include "fakes/simulated_cable.h"
#include "fakes/status_check.h"
#include "platform/console/text.h"
#include "platform/port.h"
#include "upload/bring_up_screen.h"
#include "upload/transfer.h"

namespace lpt {
namespace {

using testing::Rig;
using testing::SimulatedCable;

/// The simulated device on the link of a run made of fakes. Whatever the
/// test does, the PC's writes must keep every wire rule.
struct SimRig {
  explicit SimRig(const SimOptions& options = {}) : cable(options), rig(cable.port) {
    // Eight status reads per exchange, and nothing else reads the status.
    cable.port.on_read = [this](int read) {
      if (read % 8 == 0 && on_exchange) on_exchange();
    };
  }
  ~SimRig() {
    EXPECT_EQ(cable.device().breach_count(), 0);
    for (const std::string& text : cable.device().breaches()) ADD_FAILURE() << text;
  }

  /// The bring-up; true when it linked.
  bool bring_up() {
    try {
      bring_up_on_screen(rig.run_context);
      return true;
    } catch (const RunEnded&) {
      return false;
    }
  }
  std::uint8_t exchange(std::int16_t byte) { return rig.link.exchange_byte(byte); }
  int exchanges() const { return cable.port.reads / 8; }
  const SimulatedDevice& device() const { return cable.device(); }
  const std::vector<std::uint8_t>& received() const { return cable.received(); }

  SimulatedCable cable;
  Rig rig;
  /// Called at the first read of each exchange.
  std::function<void()> on_exchange;
};

SimOptions with_phase(int phase) {
  SimOptions options;
  options.phase = phase;
  return options;
}

TEST(SimulatedDeviceBringUp, PhaseMLinksAtAttemptEightMinusM) {
  for (int phase = 0; phase <= 7; ++phase) {
    SCOPED_TRACE("phase=" + std::to_string(phase));
    SimRig sim(with_phase(phase));
    std::vector<std::string> bars;
    sim.on_exchange = [&] { bars.push_back(sim.rig.console.row(4).substr(27, 10)); };

    ASSERT_TRUE(sim.bring_up());

    const int attempt = 8 - phase;
    EXPECT_EQ(sim.exchanges(), attempt);
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(bars.back(),
              std::string("[") + repeat_char(attempt, '.') + repeat_char(8 - attempt, ' ') + "]");
    EXPECT_TRUE(sim.device().linked());
    EXPECT_EQ(sim.device().linked_at_pulse(), 9 * attempt);
    EXPECT_EQ(sim.device().exchanges_since_link(), 0);
    EXPECT_TRUE(sim.received().empty());  // the 0xA0 is not recorded
    EXPECT_EQ(sim.rig.console.row_text(5), " \xFE Uplink established.");
  }
}

TEST(SimulatedDeviceBringUp, DeadLineNeverLinksAndRepliesAreAllZerosOrAllOnes) {
  struct Case {
    SimOptions::Line line;
    std::uint8_t reply;
  };
  for (const Case& c : {Case{SimOptions::Line::Silent, 0}, Case{SimOptions::Line::Stuck, 255}}) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    SimOptions options;
    options.line = c.line;
    SimRig sim(options);

    EXPECT_FALSE(sim.bring_up());
    EXPECT_EQ(sim.exchanges(), 8);
    EXPECT_EQ(sim.rig.console.row_text(5), " ! Failed to initialise link. Check the hardware.");
    for (const std::int16_t byte : std::initializer_list<std::int16_t>{0x00, 0xA0, 0xFF, 0x55}) {
      EXPECT_EQ(sim.exchange(byte), c.reply);
    }
    // A missing device hears nothing; behind a shorted line the device
    // linked at the first attempt and took everything after it.
    const bool present = c.line == SimOptions::Line::Stuck;
    EXPECT_EQ(sim.device().linked(), present);
    EXPECT_EQ(sim.received().size(), present ? 7u + 4u : 0u);
  }
}

TEST(SimulatedDevice, LinkedRepliesCountExchangesModulo256AndRecordsEveryByte) {
  SimRig sim;
  ASSERT_TRUE(sim.bring_up());
  std::vector<std::uint8_t> sent;
  for (int n = 0; n < 258; ++n) {
    const auto byte = static_cast<std::uint8_t>(n * 37 + 11);
    sent.push_back(byte);
    ASSERT_EQ(sim.exchange(byte), n % 256) << "exchange " << n;
  }
  EXPECT_EQ(sim.received(), sent);
  EXPECT_EQ(sim.device().exchanges_since_link(), 258);
}

/// The replies of `count` exchanges after the bring-up (sending n at exchange n).
std::vector<int> wrong_exchanges(const SimOptions& options, int count,
                                 std::vector<std::uint8_t>* received = nullptr) {
  SimRig sim(options);
  EXPECT_TRUE(sim.bring_up());
  std::vector<int> wrong;
  for (int n = 0; n < count; ++n) {
    if (sim.exchange(static_cast<std::int16_t>(n & 255)) != n % 256) wrong.push_back(n);
  }
  if (received) *received = sim.received();
  return wrong;
}

TEST(SimulatedDevice, BadReplyAtKGetsExactlyExchangeKWrong) {
  for (std::int64_t k : {0, 3, 255, 256}) {
    SCOPED_TRACE("bad-reply-at=" + std::to_string(k));
    SimOptions options;
    options.bad_reply_at = k;
    EXPECT_EQ(wrong_exchanges(options, 300), std::vector<int>{static_cast<int>(k)});
  }
}

TEST(SimulatedDevice, MissPulseAtKGetsExchangeKAndEveryLaterOneWrong) {
  // The first pulse of exchange K is missed, so the PC reads K's bit 7 twice
  // and loses bit 0: a K of 0 or 255 (all bits alike) still reads right.
  struct Case {
    std::int64_t k;
    int first_wrong;
  };
  for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{300, 300}, Case{0, 1}, Case{255, 256}}) {
    SCOPED_TRACE("miss-pulse-at=" + std::to_string(c.k));
    SimOptions options;
    options.miss_pulse_at = c.k;
    std::vector<int> expected;
    for (int n = c.first_wrong; n < 600; ++n) expected.push_back(n);
    std::vector<std::uint8_t> received;
    EXPECT_EQ(wrong_exchanges(options, 600, &received), expected);
    // Until the miss the device received every byte sent.
    for (int n = 0; n < c.k; ++n) ASSERT_EQ(received[static_cast<std::size_t>(n)], n & 255);
  }
}

TEST(SimulatedDevice, FlipReceivedAtKChangesOnlyThatBitOfByteKAndNoReply) {
  struct Case {
    std::int64_t k;
    int bit;
  };
  for (const Case& c : {Case{0, 7}, Case{5, 0}, Case{256, 3}}) {
    SCOPED_TRACE("flip-received-at=" + std::to_string(c.k) + ":" + std::to_string(c.bit));
    SimOptions options;
    options.flip_received_at = SimOptions::BitFlip{c.k, c.bit};
    std::vector<std::uint8_t> received;
    EXPECT_EQ(wrong_exchanges(options, 300, &received), std::vector<int>{});
    std::vector<std::uint8_t> expected;
    for (int n = 0; n < 300; ++n) expected.push_back(static_cast<std::uint8_t>(n & 255));
    expected[static_cast<std::size_t>(c.k)] ^= static_cast<std::uint8_t>(1u << c.bit);
    EXPECT_EQ(received, expected);
  }
}

TEST(SimulatedDevice, SilentAtKReadsLowFromExchangeKOnAndTakesNothingMore) {
  // Exchange K-1 is answered in full: its bit 0 is read while the clock is
  // still high, after the device has taken its byte. From K on every reply
  // reads 0, which is right only where n is a multiple of 256.
  for (std::int64_t k : {0, 4, 255, 256}) {
    SCOPED_TRACE("silent-at=" + std::to_string(k));
    SimOptions options;
    options.silent_at = k;
    SimRig sim(options);
    ASSERT_TRUE(sim.bring_up());
    EXPECT_EQ(sim.device().gone_silent(), k == 0);
    std::vector<int> wrong;
    for (int n = 0; n < 600; ++n) {
      if (sim.exchange(static_cast<std::int16_t>(n & 255)) != n % 256) wrong.push_back(n);
      // Low for good once exchange K-1 has ended, whatever is read.
      if (n + 1 >= k) {
        for (int read = 0; read < 3; ++read) {
          ASSERT_EQ(sim.device().read_status() & pins::kDataIn, 0) << "after exchange " << n;
        }
      }
    }
    std::vector<int> expected;
    for (int n = static_cast<int>(k); n < 600; ++n) {
      if (n % 256 != 0) expected.push_back(n);
    }
    EXPECT_EQ(wrong, expected);
    EXPECT_TRUE(sim.device().gone_silent());
    EXPECT_EQ(sim.device().exchanges_since_link(), k);
    ASSERT_EQ(sim.received().size(), static_cast<std::size_t>(k));
    for (int n = 0; n < k; ++n) ASSERT_EQ(sim.received()[static_cast<std::size_t>(n)], n & 255);
  }
}

TEST(SimulatedDevice, TransferOfAFileChecksTheDevicesRepliesAndTheDeviceKeepsTheFile) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> bad_reply_at;
    std::optional<std::int64_t> miss_pulse_at;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {"a good device", {}, {}, ExitStatus::Completed},
      {"a wrong first reply, never compared", 0, {}, ExitStatus::Completed},
      {"a wrong second reply", 1, {}, ExitStatus::CommunicationError},
      {"a wrong reply to the closing exchange", 600, {}, ExitStatus::CommunicationError},
      {"a missed pulse", {}, 300, ExitStatus::CommunicationError},
  };
  std::vector<std::uint8_t> file(600);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(255 - i % 251);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options;
    options.bad_reply_at = c.bad_reply_at;
    options.miss_pulse_at = c.miss_pulse_at;
    SimRig sim(options);
    sim.rig.files.add("DATA.BIN", file);
    ASSERT_TRUE(succeeded(sim.rig.files.open_binary("DATA.BIN")));
    ASSERT_TRUE(sim.bring_up());

    EXPECT_EQ(sim.rig.run([&] { transfer_file(sim.rig.run_context); }), c.status);
    if (c.status == ExitStatus::Completed) {
      std::vector<std::uint8_t> expected = file;
      expected.push_back(0x00);  // the closing exchange
      EXPECT_EQ(sim.received(), expected);
    }
  }
}

TEST(SimulatedDevice, PresentsEachBitBeforeTheRisingEdgeAndHoldsItWhileTheClockIsHigh) {
  SimulatedDevice device(with_phase(0));  // about to send 0x80 from its bit 7
  const auto line = [&] { return (device.read_status() & pins::kDataIn) != 0; };
  EXPECT_TRUE(line());
  device.write_data(pins::kClock);
  EXPECT_TRUE(line());
  device.write_data(0);
  EXPECT_FALSE(line());  // bit 6
  EXPECT_EQ(device.pulses(), 1);
  // Only bit 5 is the device's; the rest is the idle pattern.
  EXPECT_EQ(device.read_status() & ~pins::kDataIn, SimulatedDevice::kIdleStatus);
}

TEST(SimulatedDeviceWireRules, EachBadWriteIsReportedWithTheRuleItBreaks) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> writes;
    std::vector<std::string> breaches;
  };
  const std::vector<Case> cases = {
      {"the link's own sequence", {8, 0, 2, 0, 1, 3, 1, 0, 2, 0}, {}},
      {"data changed while the clock is high",
       {8, 0, 2, 3},
       {"write 4 (0x03 after 0x02): data out changed while the clock was high"}},
      {"bit 3 set after the first pulse",
       {8, 0, 2, 0, 8},
       {"write 5 (0x08 after 0x00): data bits 2 to 7 set after the first clock pulse began"}},
      {"first pulse begun with bit 3 still set",
       {8, 10},
       {"write 2 (0x0A after 0x08): data bits 2 to 7 set after the first clock pulse began"}},
      {"clock and data changed in one write",
       {8, 0, 3},
       {"write 3 (0x03 after 0x00): the clock changed together with other data bits"}},
      {"data changed as the clock falls",
       {0, 3, 0},
       {"write 2 (0x03 after 0x00): the clock changed together with other data bits",
        "write 3 (0x00 after 0x03): data out changed while the clock was high",
        "write 3 (0x00 after 0x03): the clock changed together with other data bits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedDevice device;
    for (std::uint8_t value : c.writes) device.write_data(value);
    EXPECT_EQ(device.breaches(), c.breaches);
    EXPECT_EQ(device.breach_count(), static_cast<std::int64_t>(c.breaches.size()));
  }
}

TEST(SimulatedDeviceWireRules, TheBreachTextsAreBoundedAndEveryBreachCounted) {
  SimulatedDevice device;
  for (int i = 0; i < 200; ++i) device.write_data(i % 2 == 0 ? 3 : 0);
  EXPECT_EQ(device.breaches().size(), SimulatedDevice::kMaxBreachTexts);
  EXPECT_GT(device.breach_count(), 200);
}

}  // namespace
}  // namespace lpt

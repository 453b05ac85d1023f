// Whole uploads against the simulated device behind its port, the way
// LPTSEND_PORT=sim:... runs them, with each fault of the cable at the
// exchanges where the PC's checks change: the first, a middle one, the last
// (closing) one and the progress points. Each case states how the run ends,
// how many exchanges the PC made and what the device saved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/simulated_port.h"
#include "fakes/fake_port.h"
#include "fakes/rig.h"
#include "fakes/status_check.h"
#include "platform/linux/files/save_file.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::file_bytes;
using testing::Rig;
using Bytes = std::vector<std::uint8_t>;

/// What the device should have saved, from the bytes the PC sent in its
/// exchanges (the file, then the closing 0x00) and how many it made.
using SavedRule = std::function<Bytes(const Bytes& sent, std::int64_t made)>;

/// Every byte the PC sent, as sent.
SavedRule all() {
  return [](const Bytes& sent, std::int64_t) { return sent; };
}
/// The first `count` bytes the PC sent (a device that answered wrongly but
/// took the byte, or one that went silent at exchange `count`).
SavedRule first(std::size_t count) {
  return [count](const Bytes& sent, std::int64_t) {
    return Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(count));
  };
}
/// Every byte sent, bit `bit` of byte `at` inverted.
SavedRule flipped(std::size_t at, int bit) {
  return [at, bit](const Bytes& sent, std::int64_t) {
    Bytes saved = sent;
    saved[at] = static_cast<std::uint8_t>(saved[at] ^ (1u << bit));
    return saved;
  };
}
/// A device that missed the first pulse of exchange `at`: the bytes before
/// it as sent; from then on each byte it takes is the PC's byte j less its
/// bit 7, followed by bit 7 of byte j + 1. The PC's last exchange leaves the
/// device seven bits into a byte it never completes.
SavedRule a_pulse_behind_from(std::size_t at) {
  return [at](const Bytes& sent, std::int64_t made) {
    Bytes saved(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t j = at; j + 1 < static_cast<std::size_t>(made); ++j) {
      saved.push_back(static_cast<std::uint8_t>((sent[j] << 1) | (sent[j + 1] >> 7)));
    }
    return saved;
  };
}

/// A device that linked while the PC heard nothing of it: it takes the lone
/// pulse (data out low) and the 0xA0 of each of `attempts` later handshake
/// attempts as one bit stream, nine bits an attempt, saved eight at a time.
SavedRule later_handshakes(int attempts) {
  return [attempts](const Bytes&, std::int64_t) {
    std::vector<bool> bits;
    for (int a = 0; a < attempts; ++a) {
      bits.push_back(false);
      for (int bit = 7; bit >= 0; --bit) bits.push_back(((0xA0 >> bit) & 1) != 0);
    }
    Bytes saved;
    for (std::size_t at = 0; at + 8 <= bits.size(); at += 8) {
      std::uint8_t byte = 0;
      for (std::size_t i = 0; i < 8; ++i)
        byte = static_cast<std::uint8_t>((byte << 1) | (bits[at + i] ? 1 : 0));
      saved.push_back(byte);
    }
    return saved;
  };
}

const std::vector<std::string> kCompletedLines = {" 100% completed!  ",
                                                  "Now returning to command prompt...", ""};
const std::vector<std::string> kCommunicationErrorLines = {
    "An error in the communication channel was detected. Please make sure the",
    "hardware is working and try again.", "Now returning to command prompt...", ""};
const std::vector<std::string> kLinkFailedLines = {
    " ! Failed to initialise link. Check the hardware."};

const std::vector<std::string>& end_lines(ExitStatus status) {
  switch (status) {
    case ExitStatus::Completed: return kCompletedLines;
    case ExitStatus::CommunicationError: return kCommunicationErrorLines;
    default: return kLinkFailedLines;
  }
}

struct Case {
  std::size_t file_size;
  std::string faults;  // sim options besides save=
  ExitStatus status;
  std::int64_t exchanges;  // made by the transfer, after the bring-up
  SavedRule saved;
  std::string row8;  // the progress row as the run left it
  int attempts = 1;  // handshake attempts of the bring-up
};

class CableFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lptsend-cable-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// One whole run of the upload with `c.faults`, checked against `c`.
  void check(const Case& c, int number) {
    SCOPED_TRACE(std::to_string(c.file_size) + "-byte file, sim:" + c.faults);
    const std::string save_path = (dir_ / ("saved-" + std::to_string(number) + ".bin")).string();
    Result<SimOptions> options = parse_sim_options(c.faults);
    ASSERT_TRUE(options.ok()) << options.error().message;
    SimulatedPort device_port(
        options.value(), "sim",
        std::make_unique<SaveFile>(save_path, "the save file", "sim:save=" + save_path));

    // Eight status reads per exchange, and nothing else of a run reads it.
    testing::FakePort wire;
    wire.target = &device_port;
    Rig rig(wire, "F.BIN");
    const Bytes file = file_bytes(c.file_size);
    rig.files.add("F.BIN", file);

    const ExitStatus status = rig.run([&] { run_upload(rig.run_context); });
    EXPECT_TRUE(succeeded(wire.release()));

    EXPECT_EQ(status, c.status);
    const std::vector<std::string>& lines = rig.console.lines();
    const std::vector<std::string>& expected_end = end_lines(c.status);
    ASSERT_GE(lines.size(), expected_end.size());
    EXPECT_EQ(std::vector<std::string>(
                  lines.end() - static_cast<std::ptrdiff_t>(expected_end.size()), lines.end()),
              expected_end);
    EXPECT_EQ(rig.console.row_text(8), c.row8);

    ASSERT_EQ(wire.reads % 8, 0);
    EXPECT_EQ(wire.reads / 8 - c.attempts, c.exchanges) << "exchanges after the bring-up";

    Bytes sent = file;
    sent.push_back(0x00);
    sent.resize(static_cast<std::size_t>(std::max<std::int64_t>(c.exchanges, 0)));
    std::ifstream in(save_path, std::ios::binary);
    ASSERT_TRUE(in) << "no save file " << save_path;
    const Bytes saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(saved, c.saved(sent, c.exchanges));

    EXPECT_EQ(device_port.device().breach_count(), 0);
    for (const std::string& text : device_port.device().breaches()) ADD_FAILURE() << text;
  }

  void check_all(const std::vector<Case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) check(cases[i], static_cast<int>(i));
  }

  std::filesystem::path dir_;
};

// Exchange n of an N-byte file (0 to N, N the closing one) must be answered
// n mod 256; the answer is not compared where the read leaves the file at
// position 1: exchange 0 of a file of 2 bytes or more, both of a 1-byte
// file, none of an empty one. 255 and 511 are progress points; the check
// comes before a point's percentage. A 600-byte file shows 42 at 255 and 85
// at 511; a 511-byte one shows 50 at 255, and its closing exchange is 511.
constexpr ExitStatus kDone = ExitStatus::Completed;
constexpr ExitStatus kCommError = ExitStatus::CommunicationError;
const std::string kAt0 = " 0% completed...";
const std::string kAt255Of600 = " 42% completed...";
const std::string kAt511Of600 = " 85% completed...";
const std::string kAt255Of511 = " 50% completed...";
const std::string kFinished = " 100% completed!";

TEST_F(CableFaultTest, BringUpWithoutAnAnsweringDeviceSendsNoFileByte) {
  // A missing device hears nothing. Behind a shorted line the device links
  // at the first attempt (phase 7) and takes the seven attempts after it.
  check_all({
      {600, "line=silent", ExitStatus::LinkFailed, 0, first(0), "", 8},
      {600, "line=stuck", ExitStatus::LinkFailed, 0, later_handshakes(7), "", 8},
      {600, "phase=4,line=stuck", ExitStatus::LinkFailed, 0, later_handshakes(4), "", 8},
  });
}

TEST_F(CableFaultTest, WrongReplyEndsTheRunAtItsExchangeWhereTheReplyIsCompared) {
  // The device took the byte of the exchange it answered wrongly.
  check_all({
      {600, "bad-reply-at=0", kDone, 601, all(), kFinished},
      {600, "bad-reply-at=1", kCommError, 2, first(2), kAt0},
      {600, "bad-reply-at=255", kCommError, 256, first(256), kAt0},
      {600, "bad-reply-at=300", kCommError, 301, first(301), kAt255Of600},
      {600, "bad-reply-at=511", kCommError, 512, first(512), kAt255Of600},
      {600, "bad-reply-at=600", kCommError, 601, first(601), kAt511Of600},
      {600, "bad-reply-at=601", kDone, 601, all(), kFinished},  // after the last exchange
      {511, "bad-reply-at=511", kCommError, 512, first(512), kAt255Of511},
      {2, "bad-reply-at=2", kCommError, 3, first(3), kAt0},
      {1, "bad-reply-at=0", kDone, 2, all(), kFinished},
      {1, "bad-reply-at=1", kDone, 2, all(), kFinished},
      {0, "bad-reply-at=0", kCommError, 1, first(1), kAt0},
      // Exchanges count from the link, not from the bring-up's.
      {600, "phase=3,bad-reply-at=1", kCommError, 2, first(2), kAt0, 5},
  });
}

TEST_F(CableFaultTest, MissedPulseIsCaughtAtTheFirstComparedReplyItSpoils) {
  // Exchange K reads as K's bit 7 twice then bits 6 to 1: right only for
  // K mod 256 of 0 or 255. Every later exchange reads wrong.
  check_all({
      {600, "miss-pulse-at=0", kCommError, 2, a_pulse_behind_from(0), kAt0},
      {600, "miss-pulse-at=1", kCommError, 2, a_pulse_behind_from(1), kAt0},
      {600, "miss-pulse-at=255", kCommError, 257, a_pulse_behind_from(255), kAt255Of600},
      {600, "miss-pulse-at=300", kCommError, 301, a_pulse_behind_from(300), kAt255Of600},
      {600, "miss-pulse-at=511", kCommError, 513, a_pulse_behind_from(511), kAt511Of600},
      {600, "miss-pulse-at=600", kCommError, 601, a_pulse_behind_from(600), kAt511Of600},
      // Not detectable: the last reply reads right and none follows. The
      // device has the whole file but not the closing byte.
      {511, "miss-pulse-at=511", kDone, 512, a_pulse_behind_from(511), kFinished},
      {0, "miss-pulse-at=0", kDone, 1, a_pulse_behind_from(0), kFinished},
      {1, "miss-pulse-at=0", kDone, 2, a_pulse_behind_from(0), kFinished},
  });
}

TEST_F(CableFaultTest, FlippedReceivedBitGoesUnnoticedAndIsSavedFlipped) {
  check_all({
      {600, "flip-received-at=0", kDone, 601, flipped(0, 0), kFinished},
      {600, "flip-received-at=255:7", kDone, 601, flipped(255, 7), kFinished},
      {600, "flip-received-at=300:4", kDone, 601, flipped(300, 4), kFinished},
      {600, "flip-received-at=511:3", kDone, 601, flipped(511, 3), kFinished},
      {600, "flip-received-at=600:7", kDone, 601, flipped(600, 7), kFinished},  // the closing 0x00
      {511, "flip-received-at=511:0", kDone, 512, flipped(511, 0), kFinished},
      {0, "flip-received-at=0:5", kDone, 1, flipped(0, 5), kFinished},
  });
}

TEST_F(CableFaultTest, DeviceGoneSilentIsCaughtAtItsFirstComparedReplyThatIsNotZero) {
  // From exchange K on every reply reads 0 and the device takes nothing.
  check_all({
      {600, "silent-at=0", kCommError, 2, first(0), kAt0},
      {600, "silent-at=1", kCommError, 2, first(1), kAt0},
      {600, "silent-at=255", kCommError, 256, first(255), kAt0},
      {600, "silent-at=256", kCommError, 258, first(256), kAt255Of600},
      {600, "silent-at=300", kCommError, 301, first(300), kAt255Of600},
      {600, "silent-at=511", kCommError, 512, first(511), kAt255Of600},
      {600, "silent-at=512", kCommError, 514, first(512), kAt511Of600},
      {600, "silent-at=600", kCommError, 601, first(600), kAt511Of600},
      {511, "silent-at=511", kCommError, 512, first(511), kAt255Of511},
      {600, "phase=0,silent-at=0", kCommError, 2, first(0), kAt0, 8},
      // Not detectable, as every reply still compared should be 0: the
      // closing byte of a 256-byte file, all of an empty or a 1-byte file.
      {256, "silent-at=256", kDone, 257, first(256), kFinished},
      {0, "silent-at=0", kDone, 1, first(0), kFinished},
      {1, "silent-at=0", kDone, 2, first(0), kFinished},
  });
}

TEST(SimulatedPortBreaches, ABrokenWireRuleIsRecordedAndToldOnceAtRelease) {
  SimulatedPort backend({}, "sim");
  ASSERT_TRUE(succeeded(backend.open()));
  ASSERT_TRUE(succeeded(backend.write_data(0x00)));
  ASSERT_TRUE(succeeded(backend.write_data(0x03)));  // the clock rises with data out

  EXPECT_EQ(backend.device().breach_count(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(succeeded(backend.release()));
  EXPECT_TRUE(succeeded(backend.release()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lptsend: wire-rule breaches seen by the simulated device: 1, the first: "
            "write 2 (0x03 after 0x00): the clock changed together with other data bits\n");
}

}  // namespace
}  // namespace lpt

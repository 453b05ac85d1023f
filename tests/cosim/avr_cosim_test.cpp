// The reference firmware (firmware/, built from source by this build) run
// in simavr behind the avr: adapter, against the real link and upload: in
// this process for the exchange-by-exchange comparisons, and through the
// lptsend program for what a user runs.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cosim/recording_port.h"
#include "device/simulated_port.h"
#include "fakes/rig.h"
#include "fakes/simulated_cable.h"
#include "platform/linux/avr/avr_port.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::MemoryRecord;
using testing::Rig;

const std::string kFirmwareDir = LPTSEND_FIRMWARE_DIR;
const std::string kReference = kFirmwareDir + "/lptsend_device.elf";
/// The shortest unit the reference firmware meets, in core cycles (as
/// firmware/README.md and docs/protocol.md state it).
constexpr std::int64_t kShortestUnitCycles = 14;
/// False in the sanitizer build, which leaves out the long runs.
constexpr bool kLongRuns = LPTSEND_AVR_LONG_RUNS;

std::vector<std::uint8_t> file_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

std::vector<std::uint8_t> with_closing_zero(std::vector<std::uint8_t> bytes) {
  bytes.push_back(0);
  return bytes;
}

/// One upload through the link and the main sequence, on fakes but for the
/// port; the calibration counts about 400 polls, so each attempt pause is
/// some 800 units.
ExitStatus upload(Port& port, const std::vector<std::uint8_t>& bytes) {
  Rig rig(port, "F.BIN");
  rig.clock = testing::FakeClock(1000.0, 0.0005);
  rig.files.add("F.BIN", bytes);
  return rig.run([&] { run_upload(rig.run_context); });
}

/// A firmware in a core that lives as long as this, its UART kept in memory.
struct Board {
  explicit Board(AvrOptions options, std::string firmware = kReference)
      : uart(new MemoryRecord),
        port(with_firmware(std::move(options), std::move(firmware)), "avr:test",
             std::unique_ptr<ByteFile>(uart)),
        recorder(port) {}
  /// An upload, then the release, which lets the UART's last bytes out.
  ExitStatus upload_file(const std::vector<std::uint8_t>& bytes) {
    const ExitStatus status = upload(recorder, bytes);
    EXPECT_TRUE(recorder.release().ok());
    return status;
  }
  static AvrOptions with_firmware(AvrOptions options, std::string firmware) {
    options.firmware_path = std::move(firmware);
    return options;
  }
  MemoryRecord* uart;  // owned by port
  AvrPort port;
  testing::RecordingPort recorder;
};

TEST(AvrCosimulation, RepliesAreTheSimulatedDevicesExchangeByExchange) {
  const std::vector<std::uint8_t> bytes = file_of(700);
  Board board({});
  ASSERT_EQ(board.upload_file(bytes), ExitStatus::Completed);

  SimOptions same_count;  // the firmware counts from power-up: phase 0
  same_count.phase = 0;
  auto* model_record = new MemoryRecord;
  SimulatedPort model(same_count, "sim", std::unique_ptr<ByteFile>(model_record));
  testing::RecordingPort model_recorder(model);
  ASSERT_EQ(upload(model_recorder, bytes), ExitStatus::Completed);

  // Every exchange from the first attempt on: the handshakes' replies, then
  // each count.
  ASSERT_EQ(board.recorder.replies.size(), 8u + 701u);
  EXPECT_EQ(board.recorder.replies, model_recorder.replies);
  EXPECT_EQ(board.recorder.lone_pulses, 8);
  EXPECT_EQ(board.uart->bytes, with_closing_zero(bytes));
  EXPECT_EQ(model_record->bytes, with_closing_zero(bytes));
}

TEST(AvrCosimulation, PowerUpOffsetLinksAtAttemptEightMinusIt) {
  for (int phase = 0; phase <= 7; ++phase) {
    AvrOptions options;
    options.phase = phase;
    Board board(options);
    ASSERT_EQ(board.upload_file(file_of(3)), ExitStatus::Completed) << "phase " << phase;
    EXPECT_EQ(board.recorder.lone_pulses, 8 - phase) << "phase " << phase;
    EXPECT_EQ(board.uart->bytes, with_closing_zero(file_of(3))) << "phase " << phase;
  }
}

TEST(AvrCosimulation, TwoRunsAreTheSameInSimulatedTime) {
  const std::vector<std::uint8_t> bytes = file_of(300);
  Board first({});
  Board second({});
  ASSERT_EQ(first.upload_file(bytes), ExitStatus::Completed);
  ASSERT_EQ(second.upload_file(bytes), ExitStatus::Completed);
  EXPECT_EQ(first.recorder.samples, second.recorder.samples);
  EXPECT_EQ(first.recorder.replies, second.recorder.replies);
  EXPECT_EQ(first.port.simulated_cycles(), second.port.simulated_cycles());
  // 0.2 s before the first write, the wire's units, and the drain at the
  // release: the time the link took, to the cycle.
  const std::int64_t units = first.recorder.units_played + first.recorder.units_passed;
  const std::int64_t asked = AvrPort::kStartCycles + units * 160 + AvrPort::kDrainCycles;
  EXPECT_GE(first.port.simulated_cycles(), asked);
  EXPECT_LE(first.port.simulated_cycles(), asked + 4);  // the longest instruction
}

TEST(AvrCosimulation, SecondUploadWithoutResetOnceTheClockHasBeenStill) {
  const std::vector<std::uint8_t> first_file = file_of(260);
  const std::vector<std::uint8_t> second_file = file_of(40);
  const std::int64_t units_a_second = AvrCore::kFrequencyHz / 160;

  Board board({});
  ASSERT_EQ(board.upload_file(first_file), ExitStatus::Completed);
  ASSERT_TRUE(board.port.pass_units(units_a_second * 41 / 10).ok());  // 4.1 s
  ASSERT_EQ(board.upload_file(second_file), ExitStatus::Completed);
  std::vector<std::uint8_t> both = with_closing_zero(first_file);
  for (std::uint8_t byte : with_closing_zero(second_file)) both.push_back(byte);
  EXPECT_EQ(board.uart->bytes, both);

  // A second upload 1 s after the first finds the firmware still linked.
  Board hasty({});
  ASSERT_EQ(hasty.upload_file(first_file), ExitStatus::Completed);
  ASSERT_TRUE(hasty.port.pass_units(units_a_second).ok());
  EXPECT_NE(hasty.upload_file(second_file), ExitStatus::Completed);
}

TEST(AvrCosimulation, FirmwareThatNeverSetsItsPinsUpFailsTheBringUpAfterEightAttempts) {
  Board board({}, kFirmwareDir + "/lptsend_device_no_setup.elf");
  EXPECT_EQ(board.upload_file(file_of(10)), ExitStatus::LinkFailed);
  EXPECT_EQ(board.recorder.lone_pulses, 8);
  EXPECT_EQ(board.recorder.replies, std::vector<std::uint8_t>(8, 0xFF));
}

TEST(AvrCosimulation, FirmwareThatMissesAPulseEndsAtTheNextComparedReply) {
  Board board({}, kFirmwareDir + "/lptsend_device_miss_pulse.elf");
  EXPECT_EQ(board.upload_file(file_of(100)), ExitStatus::CommunicationError);
  // It loses the first pulse of exchange 10; exchange 10's reply is the
  // first to come out wrong, and the run ends there.
  ASSERT_EQ(board.recorder.replies.size(), 8u + 11u);
  for (std::size_t exchange = 0; exchange < 10; ++exchange) {
    EXPECT_EQ(board.recorder.replies[8 + exchange], exchange) << exchange;
  }
  EXPECT_NE(board.recorder.replies.back(), 10);
}

TEST(AvrCosimulation, SweepOfCyclesAUnitFindsTheShortestUnit) {
  if (!kLongRuns) GTEST_SKIP() << "a long run: not in the sanitizer build";
  const std::vector<std::uint8_t> bytes = file_of(1000);
  std::int64_t shortest = 0;
  for (std::int64_t cycles = 40; cycles >= 8; --cycles) {
    AvrOptions options;
    options.cycles_per_unit = cycles;
    Board board(options);
    const ExitStatus status = board.upload_file(bytes);  // every run ends
    const bool exact =
        status == ExitStatus::Completed && board.uart->bytes == with_closing_zero(bytes);
    if (!exact) break;
    shortest = cycles;
  }
  EXPECT_EQ(shortest, kShortestUnitCycles);
}

// Through the program, as a user runs it.

struct Scratch {
  Scratch()
      : dir(::testing::TempDir() + "avr_cosim_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    for (char& c : dir) {
      if (c == '/' && &c != &dir[0]) continue;
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '.') c = '_';
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  }
  ~Scratch() { (void)std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// The file's text with its lines joined by spaces (the screen wraps).
  std::string text(const std::string& name) const {
    std::string joined;
    for (const std::uint8_t byte : read(name)) {
      if (byte != '\r') joined.push_back(byte == '\n' ? ' ' : static_cast<char>(byte));
    }
    return joined;
  }
  /// lptsend FILE with LPTSEND_PORT=`port`; its screen and standard error
  /// go to out.txt. The exit status.
  int run_lptsend(const std::string& port, const std::string& file) const {
    const std::string command = "cd '" + dir + "' && LPTSEND_PORT='" + port + "' '" +
                                LPTSEND_PROGRAM + "' '" + file + "' </dev/null >out.txt 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir;
};

class AvrProgramUpload : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AvrProgramUpload, FileAndClosingZeroComeOutOfTheUart) {
  const std::size_t size = GetParam();
  if (size > 4096 && !kLongRuns) GTEST_SKIP() << "a long run: not in the sanitizer build";
  Scratch scratch;
  scratch.write("f.bin", file_of(size));
  EXPECT_EQ(scratch.run_lptsend("avr:" + kReference + ",save=got.bin", "f.bin"), 0)
      << scratch.text("out.txt");
  EXPECT_EQ(scratch.read("got.bin"), with_closing_zero(file_of(size)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvrProgramUpload,
                         ::testing::Values(0u, 1u, 2u, 255u, 256u, 257u, 65536u));

TEST(AvrProgramRefusals, WrongSettingsAreRefusedBeforeAnythingIsSimulated) {
  struct Case {
    std::string port;
    std::string said;
  };
  const Case cases[] = {
      {"avr:missing.elf,save=got.bin",
       "reading the firmware missing.elf: No such file or directory"},
      {"avr:" + kFirmwareDir + "/lptsend_device_mega.elf,save=got.bin",
       "is built for another AVR (core family avr6, the ATmega328P's is avr5)"},
      {std::string("avr:") + LPTSEND_PROGRAM + ",save=got.bin",
       "is built for another processor than the AVR"},
      {"avr:" + kReference + ",clock=PB7,save=got.bin", "the ATmega328P has no pin 'PB7'"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.write("f.bin", file_of(5));
    EXPECT_EQ(scratch.run_lptsend(c.port, "f.bin"), 5) << c.port;
    const std::string out = scratch.text("out.txt");
    EXPECT_NE(out.find(c.said), std::string::npos) << c.port << "\n" << out;
    // Nothing ran: the save file was never made, and the link never began.
    EXPECT_TRUE(scratch.read("got.bin").empty()) << c.port;
    EXPECT_EQ(out.find("Initialising uplink"), std::string::npos) << c.port << "\n" << out;
  }
}

}  // namespace
}  // namespace lpt

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/simulated_port.h"
#include "fakes/fake_port.h"
#include "fakes/rig.h"
#include "fakes/status_check.h"
#include "platform/linux/files/save_file.h"
#include "platform/linux/signals/emergency.h"
#include "program/port_setup.h"
#include "upload/bring_up_screen.h"

namespace lpt {
namespace {

using testing::Rig;

/// The simulated device as LPTSEND_PORT=sim:OPTIONS makes it.
Result<std::unique_ptr<Port>> sim_port(const std::string& options) {
  Result<PortSetting> setting =
      parse_port_setting(options.empty() ? "sim" : ("sim:" + options).c_str(), nullptr);
  if (!setting.ok()) return setting.error();
  return make_port(setting.value());
}

/// A fresh path in a directory of this test's own, removed afterwards.
class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lptsend-sim-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  static std::vector<std::uint8_t> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// More than one chunk, and not a whole number of them.
  static std::vector<std::uint8_t> pattern() {
    std::vector<std::uint8_t> bytes(SaveFile::kChunkBytes + 1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    return bytes;
  }

  std::filesystem::path dir_;
};

TEST_F(SaveFileTest, ReleaseWritesEveryByteReceivedOnceLinkedExactlyOnce) {
  const std::string saved = path("got.bin");
  Result<std::unique_ptr<Port>> made = sim_port("phase=4,save=" + saved);
  ASSERT_TRUE(made.ok()) << made.error().message;
  Port& backend = *made.value();
  EXPECT_EQ(backend.describe(), "sim:phase=4,save=" + saved);
  ASSERT_TRUE(succeeded(backend.open()));
  EXPECT_TRUE(std::filesystem::exists(saved));

  Rig rig(backend);
  bring_up_on_screen(rig.run_context);
  const std::vector<std::uint8_t> sent = pattern();
  for (std::size_t n = 0; n < sent.size(); ++n) {
    ASSERT_EQ(rig.link.exchange_byte(static_cast<std::int16_t>(sent[n])), n % 256);
  }
  // Only whole chunks are written while the run goes on.
  EXPECT_EQ(std::filesystem::file_size(saved), SaveFile::kChunkBytes);

  EXPECT_TRUE(succeeded(backend.release()));
  EXPECT_EQ(contents(saved), sent);
  EXPECT_TRUE(succeeded(backend.release()));
  EXPECT_EQ(contents(saved), sent);
}

TEST_F(SaveFileTest, ReleaseWithoutOpenOrWithoutSaveDoesNothing) {
  Result<std::unique_ptr<Port>> unopened = sim_port("save=" + path("never.bin"));
  ASSERT_TRUE(unopened.ok());
  EXPECT_TRUE(succeeded(unopened.value()->release()));
  EXPECT_FALSE(std::filesystem::exists(path("never.bin")));

  Result<std::unique_ptr<Port>> plain = sim_port("");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value()->describe(), "sim");
  EXPECT_TRUE(succeeded(plain.value()->open()));
  EXPECT_TRUE(succeeded(plain.value()->release()));
}

TEST_F(SaveFileTest, FailuresNameTheOptionOrThePath) {
  Result<std::unique_ptr<Port>> refused = sim_port("phase=3,colour=red");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("unknown option 'colour'"), std::string::npos);

  const std::string unreachable = path("no-such-dir/got.bin");
  Result<std::unique_ptr<Port>> made = sim_port("save=" + unreachable);
  ASSERT_TRUE(made.ok());
  const Status failed = made.value()->open();
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error().code, ErrorCode::FileNotFound);
  EXPECT_EQ(failed.error().message,
            "creating the simulated device's save file " + unreachable +
                ": No such file or directory. Name a file in a directory that "
                "exists and that you may write (LPTSEND_PORT=sim:...,save=" +
                unreachable + ")");
}

TEST_F(SaveFileTest, AFileThatCannotBeMadeIsToldByWhoseItIsAndTheSettingThatNamedIt) {
  struct Case {
    const char* what;
    const char* named_by;
  } cases[] = {
      {"the simulated device's save file", "LPTSEND_PORT=sim:...,save="},
      {"the firmware's save file", "LPTSEND_PORT=avr:...,save="},
  };
  const std::string missing = path("no-such-dir") + "/got.bin";
  for (const Case& c : cases) {
    SaveFile file(missing, c.what, c.named_by + missing);
    const Status opened = file.open();
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_NE(opened.error().message.find(std::string("creating ") + c.what + " " + missing),
              std::string::npos)
        << opened.error().message;
    EXPECT_NE(opened.error().message.find(c.named_by + missing), std::string::npos)
        << opened.error().message;
  }
}

TEST_F(SaveFileTest, AFailedChunkWriteIsToldOnceByTheWriteThatFlushesItAndNotAtRelease) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Result<std::unique_ptr<Port>> made = sim_port("save=/dev/full");
  ASSERT_TRUE(made.ok()) << made.error().message;
  Port& backend = *made.value();
  ASSERT_TRUE(succeeded(backend.open()));

  testing::FakePort port;
  port.target = &backend;
  port.keep_going_after_target_failures = true;
  const std::vector<std::string>& failures = port.target_failures;
  Rig rig(port);
  bring_up_on_screen(rig.run_context);
  const auto exchange = [&](std::size_t n) {
    return rig.link.exchange_byte(static_cast<std::int16_t>(n & 0xFF));
  };
  for (std::size_t n = 0; n + 1 < SaveFile::kChunkBytes; ++n) {
    ASSERT_EQ(exchange(n), n % 256);
  }
  ASSERT_EQ(failures, std::vector<std::string>{});

  // The chunk's last byte fills it: the write that completes that byte
  // writes the chunk and is told the failure.
  EXPECT_EQ(exchange(SaveFile::kChunkBytes - 1), (SaveFile::kChunkBytes - 1) % 256);
  const std::vector<std::string> told = {
      "writing the simulated device's save file /dev/full: No space left on device"};
  ASSERT_EQ(failures, told);

  // The device answers on; a second chunk's worth is dropped, not told again.
  for (std::size_t n = SaveFile::kChunkBytes; n < 2 * SaveFile::kChunkBytes + 1000; ++n) {
    ASSERT_EQ(exchange(n), n % 256);
  }
  EXPECT_EQ(failures, told);

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(succeeded(backend.release())) << "told already";
  EXPECT_TRUE(succeeded(backend.release()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SaveFileTest, TheLastResortOfASecondSignalStillLeavesTheWholeRecord) {
  const std::string saved = path("signalled.bin");
  const std::vector<std::uint8_t> sent = pattern();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No test macros here: the child ends by the signal or by _exit.
    install_signal_handlers();
    SaveFile file(saved, "the simulated device's save file", "sim:save=" + saved);
    if (!file.open().ok()) ::_exit(90);
    for (std::uint8_t byte : sent) file.take(byte);
    ::raise(SIGTERM);  // only recorded: a run would end at its next check point
    ::raise(SIGTERM);  // the run is stuck: the handler ends it
    ::_exit(91);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(contents(saved), sent);
}

}  // namespace
}  // namespace lpt

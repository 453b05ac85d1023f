// The link's port over an adapter: an adapter that fails at any point of
// the upload ends the run through the error report.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/rig.h"
#include "platform/port.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::FakePort;
using testing::file_bytes;
using testing::Rig;

constexpr std::size_t kFileSize = 600;

/// The status register of a device that links at the first attempt (0x80 to
/// the handshake) and answers exchange n of the transfer with n mod 256,
/// eight reads an exchange, MSB first.
std::uint8_t answering_device(int read) {
  const int exchange = read / 8;
  const int reply = exchange == 0 ? 0x80 : (exchange - 1) & 255;
  return ((reply >> (7 - read % 8)) & 1) ? pins::kDataIn : 0;
}

// Write 0 is the initial data; the handshake's lone pulse is writes 1 to 3
// and its exchange writes 4 to 27. Exchange k of the transfer is writes
// 28 + 24k to 28 + 24k + 23 and reads 8(k + 1) to 8(k + 1) + 7; its bit b is
// read after its writes 3b and 3b + 1.
constexpr std::size_t kWritesOfLink = 28;
constexpr std::size_t first_write_of_exchange(std::size_t k) { return kWritesOfLink + 24 * k; }
constexpr int first_read_of_exchange(int k) { return 8 * (k + 1); }

/// An upload of a kFileSize-byte F.BIN over the rig's LinkPort on `port`.
struct ReportedUpload {
  ReportedUpload() : rig(port, "F.BIN") {
    port.status = answering_device;
    rig.files.add("F.BIN", file_bytes(kFileSize));
  }
  ExitStatus go() {
    return rig.run([&] { run_upload(rig.run_context); });
  }

  FakePort port;
  Rig rig;
};

TEST(LinkPort, UploadOverAWorkingAdapterPassesEveryAccessOn) {
  ReportedUpload run;
  EXPECT_EQ(run.go(), ExitStatus::Completed);
  EXPECT_EQ(run.port.writes.size(), first_write_of_exchange(kFileSize + 1));
  EXPECT_EQ(run.port.reads, first_read_of_exchange(kFileSize + 1));
  EXPECT_EQ(run.rig.console.row_text(8), " 100% completed!");
}

TEST(LinkPort, AdapterFailureEndsTheUploadThroughTheErrorReport) {
  const PlatformError busy{ErrorCode::DeviceUnavailable, "opening fake: busy"};
  const PlatformError gone{ErrorCode::DeviceIoError, "writing fake: gone"};
  const PlatformError unplugged{ErrorCode::DeviceIoError, "reading fake: unplugged"};
  struct Case {
    const char* what;
    std::optional<PlatformError> open_error;
    std::optional<std::size_t> write_fails_at;  // 0-based, with `gone`
    std::optional<int> read_fails_at;           // 0-based, with `unplugged`
    std::string report;                         // the report's first line
    std::size_t writes;                         // taken before the failure
    int reads;
  } cases[] = {
      {"open refused", busy, {}, {}, "Device unavailable (opening fake: busy)", 0, 0},
      {"initial data", {}, 0, {}, "Device I/O error (writing fake: gone)", 0, 0},
      {"handshake, bit 2's set-up", {}, 10, {}, "Device I/O error (writing fake: gone)", 10, 2},
      {"transfer, exchange 300's first write",
       {},
       first_write_of_exchange(300),
       {},
       "Device I/O error (writing fake: gone)",
       first_write_of_exchange(300),
       first_read_of_exchange(300)},
      {"handshake, first read", {}, {}, 0, "Device I/O error (reading fake: unplugged)", 6, 0},
      {"transfer, exchange 300's bit 5",
       {},
       {},
       first_read_of_exchange(300) + 5,
       "Device I/O error (reading fake: unplugged)",
       first_write_of_exchange(300) + 17,
       first_read_of_exchange(300) + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportedUpload run;
    run.port.open_error = c.open_error;
    if (c.write_fails_at) {
      run.port.write_error = gone;
      run.port.write_error_from = *c.write_fails_at;
    }
    if (c.read_fails_at) {
      run.port.read_error = unplugged;
      run.port.read_error_from = *c.read_fails_at;
    }
    EXPECT_EQ(run.go(), ExitStatus::PlatformFailure);
    EXPECT_EQ(run.port.writes.size(), c.writes) << "nothing is written after the failure";
    EXPECT_EQ(run.port.reads, c.reads);
    const std::vector<std::string>& lines = run.rig.console.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{c.report, "Hit any key to return to system"}));
    EXPECT_EQ(run.rig.keyboard.waits, 1);
  }
}

}  // namespace
}  // namespace lpt

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fakes/rig.h"
#include "fakes/simulated_cable.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::Rig;
using testing::SimulatedCable;

// The write of 8, the lone pulse and the 0xA0 of a first attempt that links.
constexpr std::size_t kWritesOfLinkAtFirstAttempt = 1 + 3 + 24;

std::vector<std::uint8_t> bytes_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(255 - i % 251);
  return bytes;
}

struct Upload {
  explicit Upload(std::string tail, const SimOptions& options = {})
      : cable(options), rig(cable.port, std::move(tail)) {}
  ExitStatus go() {
    return rig.run([&] { run_upload(rig.run_context); });
  }
  SimulatedCable cable;
  Rig rig;
};

TEST(RunUpload, SuccessfulRunShowsItsRowsAndDeliversTheFile) {
  Upload run("F.BIN");
  run.rig.files.add("F.BIN", bytes_of(600));
  EXPECT_EQ(run.go(), ExitStatus::Completed);

  const char* rows[] = {
      "Initializing parallel port...",
      "Calculating Bogus IPS...",
      " \xFE Bogus IPS count: 0K",
      "Initialising uplink daemon [........]",
      " \xFE Uplink established.",
      "Opening file 'F.BIN'",
      "Uploading file...",
      " 100% completed!",
      "Now returning to command prompt...",
      "",
  };
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(run.rig.console.row_text(r), rows[r - 1]) << "row " << r;
  std::vector<std::uint8_t> expected = bytes_of(600);
  expected.push_back(0);
  EXPECT_EQ(run.cable.received(), expected);
  EXPECT_TRUE(run.cable.device().breaches().empty()) << run.cable.device().breaches().front();
  // Bring-up, the initial wait, 601 exchanges and two progress pauses.
  EXPECT_EQ(run.rig.delay.units_spent(), 30u + 60001u + 601u * 27u + 2u * 301u);
  EXPECT_EQ(run.rig.files.log, (std::vector<std::string>{"open_input F.BIN", "close_all",
                                                         "open_binary F.BIN", "close_all"}));
}

TEST(RunUpload, FileFailingTheOpenCheckIsReportedWithItsNumber) {
  struct Case {
    std::string tail;
    std::optional<ErrorCode> injected;  // else: no such file
    std::string row7;
  } cases[] = {
      {"NOPE.BIN", std::nullopt, "File 'NOPE.BIN' 53 File not found"},
      {"", std::nullopt, "File '' 64 Bad file name"},
      {"SOMEDIR", ErrorCode::PathFileAccessError, "File 'SOMEDIR' 75 Path/File access error"},
      {"SECRET.BIN", ErrorCode::PermissionDenied, "File 'SECRET.BIN' 70 Permission denied"},
  };
  for (const Case& c : cases) {
    Upload run(c.tail);
    if (c.injected) {
      run.rig.files.add(c.tail, {});
      run.rig.files.entry(c.tail).open_input_error = c.injected;
    }
    EXPECT_EQ(run.go(), ExitStatus::OpenFailed);
    EXPECT_EQ(run.rig.console.row_text(6), "Opening file '" + c.tail + "'");
    EXPECT_EQ(run.rig.console.row_text(7), c.row7);
    EXPECT_EQ(run.rig.console.row_text(8), "Now returning to command prompt...");
    EXPECT_EQ(run.rig.console.cursor_row(), 9);
    EXPECT_EQ(run.rig.console.row_text(9), "");
    EXPECT_EQ(run.cable.device().exchanges_since_link(), 0) << "nothing is sent after the link";
    EXPECT_EQ(run.rig.files.log, (std::vector<std::string>{"open_input " + c.tail, "close_all"}));
  }
}

TEST(RunUpload, OpenBinaryRefusalEndsThroughTheErrorReport) {
  Upload run("TTY");
  run.rig.files.add("TTY", {});
  run.rig.files.entry("TTY").open_binary_error = ErrorCode::BadFileMode;
  EXPECT_EQ(run.go(), ExitStatus::PlatformFailure);
  EXPECT_EQ(run.rig.console.row_text(7), "Uploading file...");
  EXPECT_EQ(run.rig.console.row_text(8), " 0% completed...");
  EXPECT_EQ(run.rig.console.row_text(9).rfind("Bad file mode (", 0), 0u)
      << run.rig.console.row_text(9);
  EXPECT_EQ(run.rig.console.row_text(10), "Hit any key to return to system");
  EXPECT_EQ(run.cable.device().exchanges_since_link(), 0);
}

TEST(RunUpload, LongNamesMoveTheLaterRowsDown) {
  for (const int length : {65, 66}) {
    const std::string name(static_cast<std::size_t>(length), 'N');
    Upload run(name);
    run.rig.files.add(name, bytes_of(10));
    EXPECT_EQ(run.go(), ExitStatus::Completed);
    const int extra = length == 65 ? 0 : 1;
    EXPECT_EQ(run.rig.console.row_text(6),
              "Opening file '" + name.substr(0, 66) + (extra ? "" : "'"));
    if (extra) {
      EXPECT_EQ(run.rig.console.row_text(7), "'");
    }
    // "Uploading file..." is under the completion line when it moved to row 8.
    EXPECT_EQ(run.rig.console.row_text(7 + extra),
              extra ? " 100% completed!" : "Uploading file...");
    EXPECT_EQ(run.rig.console.row_text(9), "Now returning to command prompt...");
  }
}

TEST(RunUpload, EmptyFileTakesTheSingleClosingExchange) {
  Upload run("EMPTY.BIN");
  run.rig.files.add("EMPTY.BIN", {});
  EXPECT_EQ(run.go(), ExitStatus::Completed);
  EXPECT_EQ(run.cable.received(), std::vector<std::uint8_t>{0});
}

TEST(RunUpload, EscTypedDuringTheInitialWaitEndsTheTransferAtItsFirstProgressPoint) {
  Upload run("F.BIN");
  run.rig.files.add("F.BIN", bytes_of(1024));
  run.cable.port.on_write = [&](std::size_t write, std::uint8_t) {
    if (write + 1 == kWritesOfLinkAtFirstAttempt) run.rig.keyboard.type(kEscKey);
  };
  EXPECT_EQ(run.go(), ExitStatus::Aborted);
  EXPECT_EQ(run.cable.received().size(), 256u);
  EXPECT_EQ(run.rig.console.row_text(8), " 0% completed...");
  EXPECT_EQ(run.rig.console.row_text(9), "User abort!");
}

TEST(RunUpload, FailedBringUpTouchesNoFile) {
  SimOptions silent;
  silent.line = SimOptions::Line::Silent;
  Upload run("F.BIN", silent);
  run.rig.files.add("F.BIN", bytes_of(10));
  EXPECT_EQ(run.go(), ExitStatus::LinkFailed);
  EXPECT_EQ(run.rig.console.row_text(6), "");
  EXPECT_EQ(run.rig.files.log, std::vector<std::string>{"close_all"});  // end_program's
}

}  // namespace
}  // namespace lpt

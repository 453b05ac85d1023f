// build/lptsend uploading a file that changes while it is sent, on a
// pseudo-terminal against the simulated device.

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/run_place.h"
#include "pty/terminal_output_check.h"
#include "pty/upload_run_fixture.h"

namespace lpt::pty {
namespace {

/// A run of `data` as DATA.BIN that is let go on until row 8 shows a
/// percentage, then given to `change` (which alters the file under way).
struct ChangedRun {
  RunPlace place;
  std::string data;
  std::unique_ptr<PtySession> session;

  ChangedRun(std::size_t size, const std::function<void(const std::string& path)>& change)
      : data(pattern_bytes(size, 3)) {
    place.write("DATA.BIN", data);
    session = std::make_unique<PtySession>(
        lptsend("sim:save=" + place.save_path(), {"data.bin"}).in_directory(place.work.path()));
    const bool progressed = static_cast<bool>(wait_for_progress(*session));
    EXPECT_TRUE(progressed) << session->describe();
    if (progressed) change(place.file("DATA.BIN"));
  }
};

TEST(HostileFile, AFileThatShrinksWhileSentEndsInTheErrorReportInputPastEndOfFile) {
  ChangedRun run(6000, [](const std::string& path) {
    if (truncate(path.c_str(), 0) != 0) throw_errno("truncate " + path);
  });
  PtySession& session = *run.session;
  ASSERT_TRUE(session.wait_for_text(kHitAnyKey, kRunTimeout));
  session.send(" ");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(5), kRunTimeout));
  // The report is broken at a blank, not in the middle of a word.
  EXPECT_TRUE(session.wait_for_rows(
      {"Opening file 'DATA.BIN'", "Uploading file...", session.row(8),
       "Input past end of file (reading DATA.BIN: the file ended at byte 0 of 6000; it",
       "became shorter while it was sent)", kHitAnyKey, ""},
      6, Duration(0)));
  EXPECT_TRUE(session.row(8).ends_with("% completed...")) << session.describe();
  EXPECT_TRUE(only_console_control_bytes(session.output()));
  EXPECT_EQ(session.modes_after(), session.modes_before());
  // A whole number of progress points went out, and no closing 0.
  const std::optional<std::string> received = run.place.received();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->size() % 256, 0u);
  EXPECT_GE(received->size(), 512u);
  EXPECT_LT(received->size(), run.data.size());
  EXPECT_TRUE(*received == run.data.substr(0, received->size())) << "not a beginning of the file";
}

TEST(HostileFile, AFileThatGrowsWhileSentIsSentAtItsFirstLengthThenToldInTheErrorReport) {
  const std::string appended = pattern_bytes(3000, 9);
  ChangedRun run(3000, [&](const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << appended;
    if (!out.flush()) throw_errno("append to " + path);
  });
  PtySession& session = *run.session;
  ASSERT_TRUE(session.wait_for_text(kHitAnyKey, kRunTimeout));
  session.send(" ");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(5), kRunTimeout));
  EXPECT_TRUE(session.wait_for_rows(
      {"Opening file 'DATA.BIN'", "Uploading file...", session.row(8),
       "Path/File access error (reading DATA.BIN: the upload counted on 3000 bytes and",
       "found 6000 bytes; the file grew while it was sent)", kHitAnyKey, ""},
      6, Duration(0)));
  EXPECT_TRUE(only_console_control_bytes(session.output()));
  // The length is taken once, at the start: 3000 bytes, then the closing
  // 0x00, although the closing read now finds the first appended byte.
  // Compared as flags: a failure would print thousands of bytes.
  const std::optional<std::string> received = run.place.received();
  ASSERT_TRUE(received);
  EXPECT_TRUE(*received == run.data + '\0') << "not the file as it was and the closing 0";
  EXPECT_TRUE(read_file(run.place.file("DATA.BIN")) == run.data + appended)
      << "the file was written";
}

}  // namespace
}  // namespace lpt::pty

// build/lptsend runs that do not go straight from start to a completed
// upload, on a pseudo-terminal against the simulated device: the link found
// at a later attempt or not at all, ESC during the bring-up and the upload,
// faults of the device, and Ctrl+C.

#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pty/pty_session.h"
#include "pty/temporary_path.h"
#include "pty/upload_run_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {
namespace {

const std::string kBringUpAborted = " ! Initialisation aborted.";

/// The number of dots in the bracket bar (row 4, columns 29 to 36) each time
/// it changed while the program ran, empty bars left out: the attempts the
/// bring-up made, then 8 once the link is up. Read by replaying the output
/// one escape sequence at a time.
std::vector<int> bar_dots_seen(const std::string& output) {
  VirtualScreen replay(24, 80);
  std::vector<int> seen;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t next = output.find('\x1b', start + 1);
    if (next == std::string::npos) next = output.size();
    replay.feed(output.substr(start, next - start));
    start = next;
    int dots = 0;
    for (int column = 29; column <= 36; ++column) dots += replay.code_point(4, column) == U'.';
    if (dots != 0 && (seen.empty() || seen.back() != dots)) seen.push_back(dots);
  }
  return seen;
}

/// True when `received` is a non-empty beginning of `data`.
::testing::AssertionResult is_prefix_of(const std::optional<std::string>& received,
                                        const std::string& data) {
  if (!received) return ::testing::AssertionFailure() << "no save file";
  if (received->empty() || received->size() > data.size() ||
      data.compare(0, received->size(), *received) != 0) {
    return ::testing::AssertionFailure()
           << received->size() << " bytes received, not a beginning of the file";
  }
  return ::testing::AssertionSuccess();
}

TEST(InterruptedRun, TheBringUpLinksAtTheAttemptTheDevicesPhaseLinesUpWith) {
  struct Case {
    std::string options;
    std::vector<int> bar;
  };
  const std::vector<Case> cases = {
      {"", {1, 8}},
      {"phase=3", {1, 2, 3, 4, 5, 8}},
      {"phase=0", {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sim:" + c.options);
    const UploadDirectory dir;
    const std::string data = pattern_bytes(20);
    dir.write("DATA.BIN", data);
    PtySession session(dir.lptsend_run({"DATA.BIN"}, c.options));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
    EXPECT_EQ(bar_dots_seen(session.output()), c.bar) << session.describe();
    EXPECT_TRUE(shows_linked_rows(session));
    EXPECT_EQ(session.row(8), " 100% completed!") << session.describe();
    EXPECT_EQ(dir.received(), data + '\0');
  }
}

TEST(InterruptedRun, NoLinkAfterEightAttemptsWaitsForAKeyThenEndsWithStatus2) {
  for (const char* line : {"line=silent", "line=stuck"}) {
    SCOPED_TRACE(line);
    const UploadDirectory dir;
    dir.write("DATA.BIN", pattern_bytes(20));
    PtySession session(dir.lptsend_run({"DATA.BIN"}, line));
    ASSERT_TRUE(session.wait_for_row(5, kLinkFailed, kRunTimeout));
    session.pump_for(Duration(500));
    ASSERT_FALSE(session.end()) << "did not wait for a key\n" << session.describe();
    session.send("k");
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(2), kRunTimeout));
    EXPECT_TRUE(shows_bring_up_rows(session, "........"));
    EXPECT_EQ(bar_dots_seen(session.output()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(session.row(6), "") << session.describe();
    EXPECT_EQ(session.output().find("Opening file"), std::string::npos);
    EXPECT_EQ(session.modes_after(), session.modes_before());
  }
}

TEST(InterruptedRun, NoLinkWithStandardInputAtItsEndWaitsForAKeyOnTheTerminal) {
  const UploadDirectory dir;
  dir.write("DATA.BIN", pattern_bytes(20));
  PtySession session(dir.lptsend_run({"DATA.BIN"}, "line=silent"),
                     TerminalOptions().with_input(InputSource::DevNull));
  ASSERT_TRUE(session.wait_for_row(5, kLinkFailed, kRunTimeout));
  session.pump_for(Duration(300));
  ASSERT_FALSE(session.end()) << "did not wait for the terminal\n" << session.describe();
  session.send("k");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(2), kRunTimeout));
  EXPECT_TRUE(shows_bring_up_rows(session, "........"));
  EXPECT_EQ(session.row(6), "") << session.describe();
}

TEST(InterruptedRun, NoLinkWithNoTerminalEndsAtOnceThoughInputStaysOpen) {
  // `sleep 30 | lptsend DATA.BIN` in a script: the pipe is not a keyboard.
  const UploadDirectory dir;
  dir.write("DATA.BIN", pattern_bytes(20));
  const TemporaryPath output("no_link_output");
  PtySession session(
      dir.lptsend_run({"DATA.BIN"}, "line=silent"),
      TerminalOptions().with_input(InputSource::Pipe).with_output_file(output.path()));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(2), kRunTimeout));
  const std::optional<std::string> written = read_file(output.path());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->ends_with(std::string(kLinkFailed) + "\r\n")) << escape_bytes(*written);
}

TEST(InterruptedRun, EscTypedBeforeTheProgramStartsEndsTheBringUpWithStatus4) {
  struct Case {
    const char* typed;
    std::string options;
    std::string bar;  // the attempt whose poll takes the ESC shows its dots
  };
  // Each attempt's poll takes one key: a key before the ESC uses up attempt
  // 1, so the device must not link there (phase=3 links at attempt 5).
  const std::vector<Case> cases = {
      {"\x1b", "", ".       "},
      {"x\x1b", "phase=3", "..      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escape_bytes(c.typed));
    const UploadDirectory dir;
    dir.write("DATA.BIN", pattern_bytes(20));
    PtySession session(dir.lptsend_run({"DATA.BIN"}, c.options), TerminalOptions().held());
    session.send(c.typed);
    session.release();
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(4), kRunTimeout));
    EXPECT_TRUE(shows_bring_up_rows(session, c.bar));
    EXPECT_EQ(session.row(5), kBringUpAborted) << session.describe();
    EXPECT_EQ(session.row(6), "") << session.describe();
    EXPECT_EQ(session.output().find("Opening file"), std::string::npos);
    EXPECT_EQ(session.modes_after(), session.modes_before());
  }
}

TEST(InterruptedRun, AWrongReplyEndsTheUploadWithTheCommunicationErrorAndStatus1) {
  struct Case {
    std::string options;
    std::size_t bytes_received;  // through the exchange whose reply is wrong
    std::string row_8;
    // Told on standard error once the screen is given back.
    std::string where;
  };
  // miss-pulse-at=300: the device is a pulse behind from exchange 300 on,
  // so it never completes that byte.
  const std::vector<Case> cases = {
      {"bad-reply-at=5", 6, " 0% completed...",
       "lptsend: communication error at exchange 6 of 1025 (byte offset 5 in the file): reply "
       "expected 5 (0x05), received 250 (0xFA)"},
      {"miss-pulse-at=300", 300, " 25% completed...",
       "lptsend: communication error at exchange 301 of 1025 (byte offset 300 in the file): reply "
       "expected 44 (0x2C), received 22 (0x16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const UploadDirectory dir;
    const std::string data = pattern_bytes(1024);
    dir.write("DATA.BIN", data);
    PtySession session(dir.lptsend_run({"DATA.BIN"}, c.options));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(1), kRunTimeout));
    EXPECT_TRUE(shows_linked_rows(session));
    EXPECT_TRUE(session.wait_for_rows(
        {"Opening file 'DATA.BIN'", "Uploading file...", c.row_8,
         "An error in the communication channel was detected. Please make sure the",
         "hardware is working and try again.", kReturning, ""},
        6, Duration(0)));
    EXPECT_NE(session.output().find(c.where), std::string::npos) << session.describe();
    EXPECT_EQ(dir.received(), data.substr(0, c.bytes_received));
  }
}

TEST(InterruptedRun, AWrongFirstReplyIsNeverComparedAndTheUploadCompletes) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(1024);
  dir.write("DATA.BIN", data);
  PtySession session(dir.lptsend_run({"DATA.BIN"}, "bad-reply-at=0"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
  EXPECT_TRUE(session.wait_for_rows({" 100% completed!", kReturning, ""}, 8, Duration(0)));
  EXPECT_EQ(dir.received(), data + '\0');
}

TEST(InterruptedRun, EscDuringTheUploadEndsItAtTheNextProgressPointWithStatus4) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(8192);
  dir.write("DATA.BIN", data);
  PtySession session(dir.lptsend_run({"DATA.BIN"}));
  ASSERT_TRUE(wait_for_progress(session));
  session.send("\x1b");
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(4), kRunTimeout));
  EXPECT_TRUE(session.wait_for_rows({"User abort!", kReturning, "", ""}, 9, Duration(0)));
  EXPECT_EQ(session.modes_after(), session.modes_before());

  // The point that took the ESC drew nothing: row 8 keeps the one before,
  // (points - 1) x 256 of 8192 bytes.
  const std::optional<std::string> received = dir.received();
  ASSERT_TRUE(is_prefix_of(received, data));
  ASSERT_EQ(received->size() % 256, 0u) << received->size();
  const std::size_t points = received->size() / 256;
  ASSERT_GE(points, 2u);
  ASSERT_LT(points, 32u);
  EXPECT_EQ(
      session.row(8),
      std::string(" ").append(std::to_string((points - 1) * 100 / 32)).append("% completed..."))
      << received->size() << " bytes received\n"
      << session.describe();
}

TEST(InterruptedRun, CtrlCDuringTheUploadEndsWithStatus130AndTheTerminalAsBefore) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl+C typed" : "SIGINT sent");
    const UploadDirectory dir;
    const std::string data = pattern_bytes(8192);
    dir.write("DATA.BIN", data);
    PtySession session(dir.lptsend_run({"DATA.BIN"}));
    ASSERT_TRUE(wait_for_progress(session));
    if (typed) {
      session.send("\x03");
    } else {
      session.signal(SIGINT);
    }
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(128 + SIGINT), kRunTimeout));
    EXPECT_EQ(session.modes_after(), session.modes_before());
    EXPECT_FALSE(session.screen().shows("100% completed!")) << session.describe();
    const std::optional<std::string> received = dir.received();
    EXPECT_TRUE(is_prefix_of(received, data));
    if (received) {
      EXPECT_GE(received->size(), 256u);
    }
  }
}

}  // namespace
}  // namespace lpt::pty

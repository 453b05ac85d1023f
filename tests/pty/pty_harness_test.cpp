// The harness itself, on ordinary system programs: if these fail, the
// terminal tests of lptsend say nothing.

#include <signal.h>

#include <gtest/gtest.h>

#include "pty/pty_session.h"
#include "pty/redirected_run.h"
#include "pty/temporary_path.h"

namespace lpt::pty {
namespace {

ProgramSpec shell(std::string script) { return ProgramSpec("/bin/sh", {"-c", std::move(script)}); }

// The script prints "top", moves to row 3, column 5, writes a plain "ab" and a red "c", resets the
// style and moves to row 4, column 2. So "b" is at column 6 and "c", the first styled cell, at
// column 7.
TEST(PtyHarness, ReadsRowsCellsCursorAndStyleFromTheEscapeSequences) {
  // The raw string passes the backslashes on unchanged; the shell's printf turns \033 into the
  // escape byte.
  PtySession session(shell(R"(printf 'top\033[3;5Hab\033[31mc\033[0m\033[4;2H')"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(session.row(1), "top");
  EXPECT_EQ(session.row(3), "    abc");
  EXPECT_EQ(session.code_point(3, 6), U'b');
  // Column 8 was never written, and such a cell reads as a blank.
  EXPECT_EQ(session.code_point(3, 8), U' ');
  EXPECT_TRUE(session.screen().style(3, 6).plain());
  EXPECT_FALSE(session.screen().style(3, 7).default_foreground);
  EXPECT_EQ(session.screen().first_styled_cell(), (ScreenPosition{3, 7}));
  EXPECT_TRUE(session.screen().pen_is_plain());
  EXPECT_EQ(session.cursor(), (ScreenPosition{4, 2}));
}

TEST(PtyHarness, SeesTitleBellAlternateScreenAndUnicode) {
  // The first \007 ends the title sequence and only the second is a bell, hence the count of 1
  // below.
  PtySession session(shell(R"(printf '\033]0;hello\007\007\342\226\240x\033[?1049h')"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  EXPECT_EQ(session.screen().title(), "hello");
  EXPECT_EQ(session.screen().bells(), 1);
  EXPECT_TRUE(session.screen().alternate_screen());
}

// Each line ends in a newline, so after "n 30" the cursor stands on the empty row 10 and "n 30" on
// row 9. Rows 1 to 9 show "n 22" to "n 30", and the 21 lines before them are found only in the
// transcript.
TEST(PtyHarness, KeepsWhatScrolledOffTheTop) {
  PtySession session(shell("for i in $(seq 1 30); do echo \"n $i\"; done"),
                     TerminalOptions().with_size(10, 80));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  const std::vector<std::string> transcript = session.screen().transcript();
  ASSERT_EQ(transcript.size(), 30u);
  EXPECT_EQ(transcript.front(), "n 1");
  EXPECT_EQ(transcript.back(), "n 30");
  EXPECT_EQ(session.row(9), "n 30");
}

TEST(PtyHarness, ReportsExitStatusAndSignal) {
  PtySession exits(shell("exit 7"));
  EXPECT_TRUE(exits.exits_with(ProgramEnd::exited(7)));
  PtySession killed(shell("kill -TERM $$"));
  EXPECT_TRUE(killed.exits_with(ProgramEnd::signaled(SIGTERM)));
  PtySession waits(shell("echo READY; sleep 10"));
  // Waiting for the row makes sure that the signal meets the running script and not a child still
  // on its way to it.
  ASSERT_TRUE(waits.wait_for_row(1, "READY"));
  waits.signal(SIGKILL);
  EXPECT_TRUE(waits.exits_with(ProgramEnd::signaled(SIGKILL)));
}

TEST(PtyHarness, FailsWithTheScreenWhenAWaitTimesOut) {
  PtySession session(shell("echo shown; sleep 10"));
  // The result is stored instead of asserted, since here the failure and its message are what is
  // tested.
  const ::testing::AssertionResult result =
      session.wait_for_text("never shown", std::chrono::milliseconds(200));
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("timed out"), std::string::npos);
  EXPECT_NE(std::string(result.message()).find(" 1|shown"), std::string::npos);
}

TEST(PtyHarness, AWaitFailsSoonAfterTheProgramStopsWritingAndSaysWhatItWaitedFor) {
  // A minute's timeout, as a whole upload has; the program stalls after
  // its first line.
  const Duration minute{60000};
  PtySession stalled(shell("echo started; sleep 60"));
  stalled.set_stall_limit(Duration(300));
  // Both waits use the same stalled session, and each message must name its own goal and still
  // show the screen.
  for (const bool wait_for_end : {false, true}) {
    const ::testing::AssertionResult result =
        wait_for_end ? stalled.wait_for_exit(minute) : stalled.wait_for_text("never shown", minute);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("stopped progressing: nothing written for 300 ms while waiting for " +
                           std::string(wait_for_end ? "the program to end" : "\"never shown\"")),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(" 1|started"), std::string::npos) << message;
  }
  // Output that keeps coming is progress, however long the wait.
  PtySession writing(shell("for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done; echo done"));
  // The script writes every 100 ms for about 600 ms. A limit of 400 ms counted from the start of
  // the wait would fail here; counted from the last output it does not.
  writing.set_stall_limit(Duration(400));
  EXPECT_TRUE(writing.wait_for_text("done", minute));
}

TEST(PtyHarness, RecordsTheTerminalModesBeforeAndAfter) {
  PtySession session(shell("stty raw -echo"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  // These modes were taken before the program was let go, so they show the terminal's defaults and
  // not the effect of stty.
  EXPECT_TRUE(session.modes_before().canonical());
  EXPECT_TRUE(session.modes_before().echoes());
  // There may be no modes from after the end, so this is asserted before the value is
  // dereferenced.
  ASSERT_TRUE(session.modes_after());
  EXPECT_FALSE(session.modes_after()->canonical());
  EXPECT_NE(describe_differences(session.modes_before(), *session.modes_after()), "");
}

// The terminal queues and echoes keys even when no program reads them, so the screen is not empty
// while held. That is why the test looks for "started", which only the script prints.
TEST(PtyHarness, KeysSentWhileHeldWaitForTheProgram) {
  PtySession session(shell("echo started; read line; echo \"got $line\""),
                     TerminalOptions().held());
  // The terminal's default input mode turns "\r" into a newline, which completes the line for
  // `read`.
  session.send("typed early\r");
  session.pump_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(session.screen().shows("started")) << "the program ran while held\n"
                                                  << session.describe();
  session.release();
  EXPECT_TRUE(session.wait_for_text("got typed early"));
  EXPECT_TRUE(session.exits_with(ProgramEnd::exited(0)));
}

TEST(PtyHarness, AProgramsEndIsSeenWhileALeftoverChildKeepsWriting) {
  // The child outlives the program (on the terminal it ignores the SIGHUP
  // of the program's end) and writes more often than a wait's quiet spell,
  // until its terminal or pipe is closed.
  const std::string leftover = "(while echo x; do sleep 0.01; done) & echo ended";
  // An ignored signal stays ignored in child processes, so the trap set here also covers the
  // background loop.
  PtySession session(shell("trap '' HUP; " + leftover));
  EXPECT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  // The whole output is searched because the loop's lines may have scrolled "ended" off the
  // screen. The terminal turns "\n" into "\r\n"; the pipe below does not.
  EXPECT_NE(session.output().find("ended\r\n"), std::string::npos) << session.describe();

  const RedirectedRun run = run_redirected(shell(leftover));
  EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
  EXPECT_NE(run.output.find("ended\n"), std::string::npos) << run.describe();
}

TEST(PtyHarness, ResizesTheTerminal) {
  PtySession session(shell("stty size"), TerminalOptions().held());
  // The size is changed before the program starts, so its first query must already give 30 rows
  // and 100 columns.
  session.resize(30, 100);
  session.release();
  EXPECT_TRUE(session.wait_for_row(1, "30 100"));
  EXPECT_EQ(session.screen().columns(), 100);
}

TEST(PtyHarness, StandardStreamsCanBeRedirectedOnTheTerminal) {
  const TemporaryPath output("pty_harness_output");
  const std::string& file = output.path();
  PtySession session(shell("cat; echo on-terminal >&2"),
                     TerminalOptions().with_input(InputSource::Pipe).with_output_file(file));
  session.send_input("piped");
  // `cat` ends only at end of file, so without this the script would never reach its echo.
  session.close_input();
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0)));
  // Row 1 holds the text from standard error, so "piped" went to the file and not to the terminal.
  EXPECT_EQ(session.row(1), "on-terminal");
  const RedirectedRun read_back = run_redirected(ProgramSpec("/bin/cat", {file}));
  EXPECT_EQ(read_back.output, "piped");
}

TEST(PtyHarness, RunsRedirectedWithoutATerminal) {
  const RedirectedRun piped =
      run_redirected(shell("printf out; printf err >&2; cat; test -t 0 || test -t 1 || exit 3"),
                     RedirectedOptions().with_input("in"));
  EXPECT_EQ(piped.end, ProgramEnd::exited(3)) << piped.describe();
  EXPECT_EQ(piped.output, "outin");
  EXPECT_EQ(piped.errors, "err");

  // The -f test holds only for a regular file, so "file" is printed only if standard output is not
  // a pipe.
  const RedirectedRun to_file = run_redirected(shell("cat; [ -f /dev/stdout ] && printf file"),
                                               RedirectedOptions().with_output(OutputSink::File));
  EXPECT_EQ(to_file.end, ProgramEnd::exited(0)) << to_file.describe();
  EXPECT_EQ(to_file.output, "file");

  const RedirectedRun hung = run_redirected(
      shell("sleep 10"), RedirectedOptions().with_timeout(std::chrono::milliseconds(200)));
  // A run stopped by its timeout has no end status, which differs from any exit or signal.
  EXPECT_FALSE(hung.end);
}

}  // namespace
}  // namespace lpt::pty

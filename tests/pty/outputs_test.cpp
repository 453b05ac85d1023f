// build/lptsend and the files a run writes or reads by name: the file typed
// is the file sent, the trace and the save file are never the file being
// uploaded or the terminal, losing what was asked to keep fails the run,
// a trace FIFO without a reader says it waits for one, and a trace that
// nobody reads still lets Ctrl+C end the run.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/redirected_run.h"
#include "pty/upload_run_fixture.h"

namespace lpt::pty {
namespace {

/// The device's save file as it must be after sending `bytes`: them and
/// the closing 0x00.
std::string with_closing_zero(const std::string& bytes) { return bytes + std::string(1, '\0'); }

/// `output` with its rows joined by blanks: the error report breaks its text
/// into rows at blanks.
std::string unbroken(std::string output) {
  // Each replacement shortens the text by one byte, so the loop ends: "Bad\r\nfile\r\nname"
  // becomes "Bad file name" in two turns.
  for (std::size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n")) {
    output.replace(at, 2, " ");
  }
  return output;
}

// Each file holds its own name, so the bytes the device got tell which of several case twins was
// opened.
TEST(UploadName, TheFileTypedIsSentThenItsUpperCaseThenAUniqueMatch) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // each holds its own name as bytes
    std::string typed;
    std::string sent;  // whose bytes the device got; "" for a refusal
  } cases[] = {
      {"the typed name beside its upper-case twin", {"fw.bin", "FW.BIN"}, "fw.bin", "fw.bin"},
      {"the typed name beside another case twin", {"fw.bin", "Fw.bin"}, "fw.bin", "fw.bin"},
      {"only the upper-case name", {"FW.BIN"}, "fw.bin", "FW.BIN"},
      {"only a name in another case", {"Fw.bin"}, "fw.bin", "Fw.bin"},
      {"the upper case typed, a lower-case twin", {"fw.bin", "FW.BIN"}, "FW.BIN", "FW.BIN"},
      {"two other cases, neither typed", {"Fw.bin", "fW.bin"}, "fw.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    for (const std::string& name : c.present) dir.write(name, name + " holds these bytes");
    const RedirectedRun run =
        run_redirected(dir.lptsend_run({c.typed}), RedirectedOptions().with_timeout(kRunTimeout));
    // With "Fw.bin" and "fW.bin" present, neither "fw.bin" nor "FW.BIN" exists and two names match
    // in another case, so the run must refuse to choose.
    if (c.sent.empty()) {
      EXPECT_EQ(run.end, ProgramEnd::exited(3)) << run.describe();
      EXPECT_NE(run.output.find("File 'FW.BIN' 64 Bad file name"), std::string::npos)
          << run.describe();
      continue;
    }
    EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
    // The message gives the upper-case name whichever file was opened, so only the received bytes
    // tell the twins apart.
    EXPECT_NE(run.output.find("Opening file 'FW.BIN'"), std::string::npos) << run.describe();
    EXPECT_EQ(dir.received(), with_closing_zero(c.sent + " holds these bytes"));
  }
}

// Comparing names alone would miss the links and the roundabout path. An output opened with
// truncation would empty the upload, so the refusal has to come before that.
TEST(OutputFiles, ATraceOrSaveFileThatIsTheFileBeingUploadedIsRefusedAndLeftAlone) {
  const std::string file = pattern_bytes(3000);
  struct Case {
    const char* what;
    std::string trace;               // LPTSEND_TRACE, relative to the directory
    std::string save;                // the save file; "" for the usual one
    // Cases that list three values get "fw.bin" from this default. The last two name another
    // spelling, which the typed "fw.bin" reaches only through the upper-case or unique-match
    // fallback.
    std::string on_disk = "fw.bin";  // the file "fw.bin" typed opens
  } cases[] = {
      {"the trace by the same name", "fw.bin", ""},
      {"the trace through a symbolic link", "link.vcd", ""},
      {"the trace through a hard link", "hard.vcd", ""},
      {"the trace through ./ and a directory", "./sub/../fw.bin", ""},
      {"the save file by the same name", "", "fw.bin"},
      {"the save file through a symbolic link", "", "link.vcd"},
      {"the trace by the upper-case name the run opens", "FW.BIN", "", "FW.BIN"},
      {"the trace by the one name in another case the run opens", "Fw.bin", "", "Fw.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    dir.write(c.on_disk, file);
    dir.make_directory("sub");
    // The target is relative to the directory the link lies in, so the link works whatever the
    // current directory is.
    ASSERT_EQ(symlink(c.on_disk.c_str(), dir.file("link.vcd").c_str()), 0);
    // A hard link is a second name for the same inode with nothing to follow, so resolving paths
    // would not reveal the upload.
    ASSERT_EQ(link(dir.file(c.on_disk).c_str(), dir.file("hard.vcd").c_str()), 0);
    ProgramSpec program = c.save.empty()
                              ? dir.lptsend_run({"fw.bin"})
                              : lptsend("sim:save=" + c.save, {"fw.bin"}).in_directory(dir.path());
    if (!c.trace.empty()) program.set_env("LPTSEND_TRACE", c.trace);
    const RedirectedRun run =
        run_redirected(program, RedirectedOptions().with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    // The report names the setting at fault and the path as it was set: the trace "link.vcd" gives
    // "Bad port setting (LPTSEND_TRACE=link.vcd: ". The dots in "sim:..." are literal text.
    const std::string told = c.save.empty()
                                 ? "Bad port setting (LPTSEND_TRACE=" + c.trace + ": "
                                 : "Bad port setting (LPTSEND_PORT=sim:...,save=" + c.save + ": ";
    EXPECT_NE(run.output.find(told), std::string::npos) << run.describe();
    EXPECT_NE(run.output.find("that is the file being"), std::string::npos) << run.describe();
    EXPECT_EQ(run.output.find("Uploading file..."), std::string::npos) << "nothing was sent";
    EXPECT_EQ(read_file(dir.file(c.on_disk)), file) << "the file to upload is untouched";
  }
}

// The rule also covers names not there yet: with "fw.bin" typed in an empty directory, a new save
// file "Fw.Bin" would be the only match in another case.
TEST(OutputFiles, AnOutputTheUploadsNameCouldOpenIsRefusedWhetherOrNotItExists) {
  // A save file or trace by such a name would be created first, then opened
  // as the upload and sent in its place.
  struct Case {
    const char* what;
    std::vector<std::string> present;  // each holds its own name as bytes
    std::string trace;                 // LPTSEND_TRACE, relative to the directory
    std::string save;                  // the save file; "" for the usual one
  } cases[] = {
      {"the save file as typed, beside the upper-case file", {"FW.BIN"}, "", "fw.bin"},
      {"the trace as typed, beside the upper-case file", {"FW.BIN"}, "fw.bin", ""},
      {"the save file as typed, with no input at all", {}, "", "fw.bin"},
      {"the trace by the upper-case name, with no input at all", {}, "FW.BIN", ""},
      {"the save file through ./, with no input at all", {}, "", "./FW.BIN"},
      {"the trace in another case beside one in a third", {"fW.bin"}, "Fw.bin", ""},
      {"the save file in another case, with no input at all", {}, "", "Fw.Bin"},
      {"the trace through a link to the name typed", {"FW.BIN"}, "dangling.vcd", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    for (const std::string& name : c.present) dir.write(name, name + " holds these bytes");
    // No case puts a "fw.bin" on disk, so this link dangles; creating a file through it would make
    // the very name typed.
    ASSERT_EQ(symlink("fw.bin", dir.file("dangling.vcd").c_str()), 0);
    ProgramSpec program = c.save.empty()
                              ? dir.lptsend_run({"fw.bin"})
                              : lptsend("sim:save=" + c.save, {"fw.bin"}).in_directory(dir.path());
    if (!c.trace.empty()) program.set_env("LPTSEND_TRACE", c.trace);
    const RedirectedRun run =
        run_redirected(program, RedirectedOptions().with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    const std::string told = c.save.empty()
                                 ? "Bad port setting (LPTSEND_TRACE=" + c.trace + ": "
                                 : "Bad port setting (LPTSEND_PORT=sim:...,save=" + c.save + ": ";
    EXPECT_NE(run.output.find(told), std::string::npos) << run.describe();
    EXPECT_NE(unbroken(run.output).find("the upload's name would open that file"),
              std::string::npos)
        << run.describe();
    EXPECT_EQ(run.output.find("Uploading file..."), std::string::npos) << "nothing was sent";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    // The directory iterator promises no order, so both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    // With "FW.BIN" present and the save file set to "fw.bin", this becomes "FW.BIN" and
    // "dangling.vcd"; a "fw.bin" in the listing would mean the refused output was left behind.
    std::vector<std::string> expected = c.present;
    expected.push_back("dangling.vcd");
    if (c.save.empty()) expected.push_back("received.bin");  // opened before the trace
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "the output made is removed again";
    for (const std::string& name : c.present) {
      EXPECT_EQ(read_file(dir.file(name)), name + " holds these bytes");
    }
  }
}

// The two outputs would overwrite each other in one file, so the run must notice that both
// settings lead there, however each is spelled.
TEST(OutputFiles, TheTraceAndTheSaveFileAsOneFileAreRefused) {
  struct Case {
    const char* what;
    std::string trace;
    std::string save;
    bool exists;  // the file is there before the run
  } cases[] = {
      {"one name, not there yet", "same.out", "same.out", false},
      {"one name, there already", "same.out", "same.out", true},
      {"two spellings, not there yet", "./sub/../same.out", "same.out", false},
      {"a hard link, there already", "hard.out", "same.out", true},
      {"a symbolic link to a file not there yet", "link.out", "same.out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    // This name matches no output name in any case, so the refusal can come only from the clash
    // between the two outputs.
    dir.write("DATA.BIN", pattern_bytes(50));
    dir.make_directory("sub");
    // Until "same.out" exists this link dangles, and a trace created through it would be the save
    // file.
    ASSERT_EQ(symlink("same.out", dir.file("link.out").c_str()), 0);
    // link() needs an existing file, so "hard.out" is made only where "same.out" is written first.
    if (c.exists) {
      dir.write("same.out", "kept");
      ASSERT_EQ(link(dir.file("same.out").c_str(), dir.file("hard.out").c_str()), 0);
    }
    ProgramSpec program = lptsend("sim:save=" + c.save, {"DATA.BIN"})
                              .in_directory(dir.path())
                              .set_env("LPTSEND_TRACE", c.trace);
    const RedirectedRun run =
        run_redirected(program, RedirectedOptions().with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    if (c.exists) {
      EXPECT_EQ(read_file(dir.file("same.out")), "kept") << "refused before it was emptied";
    }
    EXPECT_NE(unbroken(run.output)
                  .find("Bad port setting (LPTSEND_TRACE=" + c.trace +
                        ": that is the file LPTSEND_PORT=sim:...,save=" + c.save),
              std::string::npos)
        << run.describe();
    EXPECT_EQ(run.output.find("Uploading file..."), std::string::npos) << "nothing was sent";
  }
}

// "/dev/tty" means the controlling terminal of whichever process opens it, so the path alone does
// not say which one it is. The program therefore has to run on a pseudo-terminal here.
TEST(OutputFiles, ATraceOnTheTerminalTheScreenIsOnIsRefused) {
  UploadDirectory dir;
  dir.write("fw.bin", "bytes");
  PtySession session(dir.lptsend_run({"fw.bin"}).set_env("LPTSEND_TRACE", "/dev/tty"));
  ASSERT_TRUE(session.wait_for_text(kHitAnyKey, kRunTimeout));
  EXPECT_TRUE(session.screen().shows("that is the terminal the program shows"))
      << session.describe();
  session.send(" ");
  EXPECT_TRUE(session.exits_with(ProgramEnd::exited(5), kRunTimeout));
}

// "/dev/full" opens for writing, but writes to it fail with ENOSPC. Buffering can hide that until
// the last flush, and a run that ignored it there would end with 0.
TEST(OutputFiles, ASaveFileOrTraceThatCannotBeWrittenToTheEndFailsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* what;
    std::string port;
    const char* trace;
  } cases[] = {
      // 8 KiB: less than one chunk, so the loss is only known at the end.
      {"the save file", "sim:save=/dev/full", nullptr},
      {"the trace", "sim", "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    dir.write("f8k.bin", pattern_bytes(8192));
    ProgramSpec program = lptsend(c.port, {"f8k.bin"}).in_directory(dir.path());
    if (c.trace != nullptr) program.set_env("LPTSEND_TRACE", c.trace);
    const RedirectedRun run =
        run_redirected(program, RedirectedOptions().with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.describe();
  }
}

// Printed raw, this path would change the terminal's colour and title and ring its bell. The link
// of that name leads to "/dev/full", which forces the run to report it.
TEST(OutputFiles, APathWithControlBytesIsToldOnStandardErrorAsTheScreenShowsIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A hex escape takes all hex digits after it. A bracket follows each \x1b and the literal ends
  // after \x07, so each stands for one byte.
  const std::string name = "full\x1b[31mRED\x1b]0;T\x07";
  struct Case {
    const char* locale;
    bool trace;           // the trace is the file that cannot be written, else the save file
    // In the C locale 0x1b and 0x07 each become "?"; in UTF-8 they become a left arrow and a
    // bullet. Printable bytes such as "[31mRED" stay.
    std::string visible;  // the name as standard error must show it
  } cases[] = {
      {"C", false, "full?[31mRED?]0;T?"},
      {"C", true, "full?[31mRED?]0;T?"},
      {"C.UTF-8", false, "full\u2190[31mRED\u2190]0;T\u2022"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.trace ? ", the trace" : ", the save file"));
    UploadDirectory dir;
    dir.write("f.bin", pattern_bytes(10));
    ASSERT_EQ(symlink("/dev/full", dir.file(name).c_str()), 0);
    ProgramSpec program = lptsend(c.trace ? "sim" : "sim:save=" + name, {"f.bin"})
                              .in_directory(dir.path())
                              .set_env("LC_ALL", c.locale);
    if (c.trace) program.set_env("LPTSEND_TRACE", name);
    const RedirectedRun run =
        run_redirected(program, RedirectedOptions().with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
    EXPECT_NE(run.errors.find(c.visible), std::string::npos) << run.describe();
    // The visible form could stand beside a raw copy of the name, so neither control byte may
    // occur anywhere.
    EXPECT_EQ(run.errors.find_first_of("\x1b\x07"), std::string::npos) << run.describe();
  }
}

// Opening a FIFO for writing blocks until a reader opens it. The reader starts only after the hint
// is seen, so the hint must appear while the program still waits.
TEST(OutputFiles, ATraceFifoWithoutAReaderSaysItWaitsThenTheScreenIsAsUsual) {
  UploadDirectory dir;
  const std::string data = pattern_bytes(300);
  dir.write("fw.bin", data);
  const std::string fifo = dir.file("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtySession session(dir.lptsend_run({"fw.bin"}).set_env("LPTSEND_TRACE", fifo));
  // Its end lies past column 80, where the terminal cuts it.
  ASSERT_TRUE(
      session.wait_for_text("Waiting for a program to read the FIFO LPTSEND_TRACE=/", kRunTimeout))
      << session.describe();
  std::string trace;
  // The reader needs its own thread: its read() blocks between writes, while this thread must go
  // on reading the terminal.
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
      trace.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
  });
  // The result is checked only after join(), because a failing ASSERT_TRUE returns from the test
  // and destroying a joinable thread calls std::terminate. The join also orders the reader's
  // writes to `trace` before the checks below.
  const bool ended = session.exits_with(ProgramEnd::exited(0), kRunTimeout);
  reader.join();
  ASSERT_TRUE(ended) << session.describe();
  EXPECT_TRUE(dir.received() == with_closing_zero(data));
  EXPECT_TRUE(trace.starts_with("$")) << "a VCD trace came through the FIFO";
  EXPECT_FALSE(session.screen().shows("Waiting")) << "the hint was taken back\n"
                                                  << session.describe();
  // The fixed row numbers show that the hint did not push the usual screen down.
  EXPECT_EQ(session.row(2), "Calculating Bogus IPS...") << session.describe();
  EXPECT_EQ(session.row(9), kReturning) << session.describe();
}

// The expected status 128 + SIGINT is 130, an ordinary exit: the program must leave the blocked
// call and end by itself rather than be killed by the signal.
TEST(OutputFiles, CtrlCEndsARunWhoseTraceNobodyReads) {
  struct Case {
    const char* what;
    bool reader;  // a reader that opens the FIFO and never reads
  } cases[] = {
      {"blocked opening a FIFO without a reader", false},
      {"blocked writing to a FIFO nobody reads", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadDirectory dir;
    dir.write("fw.bin", pattern_bytes(20000));
    const std::string fifo = dir.file("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int held = -1;
    if (c.reader) {
      // Without O_NONBLOCK this open would block, as no writer exists yet. The descriptor counts
      // as a reader, so the program's open succeeds and its writes block once the FIFO is full.
      held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(held, 0);
    }
    PtySession session(dir.lptsend_run({"fw.bin"}).set_env("LPTSEND_TRACE", fifo));
    // The bring-up's first port access opens the trace; a trace of this
    // size fills the FIFO long before the upload ends.
    ASSERT_TRUE(session.wait_for_text("Initializing parallel port...", kRunTimeout));
    // The longer pause gives the FIFO time to fill; without a reader the program has only to reach
    // its open.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.reader ? 1500 : 300));
    session.signal(SIGINT);
    EXPECT_TRUE(session.exits_with(ProgramEnd::exited(128 + SIGINT), kRunTimeout))
        << session.describe();
    // The reader is held until the run has been waited for; closing it earlier would make the
    // writes fail with EPIPE or raise SIGPIPE instead of blocking.
    if (held >= 0) close(held);
  }
}

}  // namespace
}  // namespace lpt::pty

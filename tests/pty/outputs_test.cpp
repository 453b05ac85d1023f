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
    if (c.sent.empty()) {
      EXPECT_EQ(run.end, ProgramEnd::exited(3)) << run.describe();
      EXPECT_NE(run.output.find("File 'FW.BIN' 64 Bad file name"), std::string::npos)
          << run.describe();
      continue;
    }
    EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
    EXPECT_NE(run.output.find("Opening file 'FW.BIN'"), std::string::npos) << run.describe();
    EXPECT_EQ(dir.received(), with_closing_zero(c.sent + " holds these bytes"));
  }
}

TEST(OutputFiles, ATraceOrSaveFileThatIsTheFileBeingUploadedIsRefusedAndLeftAlone) {
  const std::string file = pattern_bytes(3000);
  struct Case {
    const char* what;
    std::string trace;               // LPTSEND_TRACE, relative to the directory
    std::string save;                // the save file; "" for the usual one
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
    ASSERT_EQ(symlink(c.on_disk.c_str(), dir.file("link.vcd").c_str()), 0);
    ASSERT_EQ(link(dir.file(c.on_disk).c_str(), dir.file("hard.vcd").c_str()), 0);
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
    EXPECT_NE(run.output.find("that is the file being"), std::string::npos) << run.describe();
    EXPECT_EQ(run.output.find("Uploading file..."), std::string::npos) << "nothing was sent";
    EXPECT_EQ(read_file(dir.file(c.on_disk)), file) << "the file to upload is untouched";
  }
}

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
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
      trace.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
  });
  const bool ended = session.exits_with(ProgramEnd::exited(0), kRunTimeout);
  reader.join();
  ASSERT_TRUE(ended) << session.describe();
  EXPECT_TRUE(dir.received() == with_closing_zero(data));
  EXPECT_TRUE(trace.starts_with("$")) << "a VCD trace came through the FIFO";
  EXPECT_FALSE(session.screen().shows("Waiting")) << "the hint was taken back\n"
                                                  << session.describe();
  EXPECT_EQ(session.row(2), "Calculating Bogus IPS...") << session.describe();
  EXPECT_EQ(session.row(9), kReturning) << session.describe();
}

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
      held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(held, 0);
    }
    PtySession session(dir.lptsend_run({"fw.bin"}).set_env("LPTSEND_TRACE", fifo));
    // The bring-up's first port access opens the trace; a trace of this
    // size fills the FIFO long before the upload ends.
    ASSERT_TRUE(session.wait_for_text("Initializing parallel port...", kRunTimeout));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.reader ? 1500 : 300));
    session.signal(SIGINT);
    EXPECT_TRUE(session.exits_with(ProgramEnd::exited(128 + SIGINT), kRunTimeout))
        << session.describe();
    if (held >= 0) close(held);
  }
}

}  // namespace
}  // namespace lpt::pty

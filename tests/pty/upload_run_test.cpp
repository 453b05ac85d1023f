// build/lptsend uploading files to the simulated device on a pseudo-terminal
// and redirected: the screen of a completed run, the upload name as typed,
// the progress percentages, the open check, long names and the empty file.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/redirected_run.h"
#include "pty/upload_run_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {
namespace {

std::string opening_line(const std::string& shown_name) {
  return "Opening file '" + shown_name + "'";
}

/// Rows 6 to 10 of a completed run whose opening line fits one row.
std::vector<std::string> completed_rows(const std::string& shown_name) {
  return {opening_line(shown_name), "Uploading file...", " 100% completed!", kReturning, ""};
}

/// The numbers of every " N% completed..." the program wrote, in order.
std::vector<int> percentages_written(const std::string& output) {
  const std::string line = "% completed...";
  std::vector<int> shown;
  for (std::size_t end = output.find(line); end != std::string::npos;
       end = output.find(line, end + 1)) {
    std::size_t start = end;
    while (start > 0 && is_digits(output.substr(start - 1, 1))) --start;
    if (start == end || start == 0 || output[start - 1] != ' ') continue;
    shown.push_back(std::stoi(output.substr(start, end - start)));
  }
  return shown;
}

/// The lines of redirected output, each of which must end in CR LF.
::testing::AssertionResult crlf_lines(const std::string& output, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find("\r\n", start);
    if (end == std::string::npos) {
      return ::testing::AssertionFailure() << "text after the last CR LF: " << escape_bytes(output);
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n\x1b") != std::string::npos) {
      return ::testing::AssertionFailure() << "stray CR, LF or ESC in: " << escape_bytes(line);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(UploadRun, ACompletedRunShowsItsRowsAndTheDeviceGetsTheFileAndTheClosingZero) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(600);
  dir.write("data.bin", data);
  PtySession session(dir.lptsend_run({"data.bin"}));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));

  EXPECT_TRUE(shows_linked_rows(session));
  std::vector<std::string> screen = {session.row(1), session.row(2), session.row(3), session.row(4),
                                     session.row(5)};
  for (const std::string& row : completed_rows("DATA.BIN")) screen.push_back(row);
  EXPECT_TRUE(session.wait_for_screen(screen, Duration(0)));
  EXPECT_EQ(dir.received(), data + '\0');
}

TEST(UploadRun, ASetDelayUnitIsShownUnderTheCountAndMovesTheLaterRowsDown) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(600);
  dir.write("data.bin", data);
  PtySession session(dir.lptsend_run({"data.bin"}).set_env("LPTSEND_UNIT", "2us"));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));

  EXPECT_TRUE(is_bogus_count_line(session.row(3))) << session.describe();
  const std::string unit_row = session.row(4);
  EXPECT_TRUE(unit_row.starts_with(" Delay unit: set to 2.000 us (LPTSEND_UNIT), ") &&
              unit_row.ends_with(" us as timed"))
      << session.describe();
  std::vector<std::string> rows = {"Initialising uplink daemon [........]", kLinked};
  for (const std::string& row : completed_rows("DATA.BIN")) rows.push_back(row);
  EXPECT_TRUE(session.wait_for_rows(rows, 5, Duration(0)));
  EXPECT_EQ(dir.received(), data + '\0');
}

TEST(UploadRun, AListOfNamesOnStandardInputUploadsEveryFileOnATerminalOrWithout) {
  // `while read f; do lptsend "$f"; done < list.txt`: the list is the loop's,
  // and no run may take the rest of it for keys.
  const UploadDirectory dir;
  const std::vector<std::string> names = {"A.BIN", "B.BIN", "C.BIN"};
  std::string list;
  for (std::size_t index = 0; index < names.size(); ++index) {
    dir.write(names[index], pattern_bytes(40 + index, static_cast<unsigned>(index)));
    list += names[index] + "\n";
  }
  dir.write("list.txt", list);
  const ProgramSpec loop =
      ProgramSpec("/bin/sh", {"-c",
                              "while read f; do LPTSEND_PORT=sim:save=got-$f \"$0\" \"$f\" || "
                              "exit; done < list.txt",
                              lptsend_path()})
          .in_directory(dir.path());
  for (const bool on_terminal : {true, false}) {
    SCOPED_TRACE(on_terminal ? "on a terminal" : "without a terminal");
    for (const std::string& name : names) (void)unlink(dir.file("got-" + name).c_str());
    if (on_terminal) {
      PtySession session(loop);
      ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
    } else {
      const RedirectedRun run = run_redirected(loop, RedirectedOptions().with_timeout(kRunTimeout));
      ASSERT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
      EXPECT_EQ(read_file(dir.file("got-" + names[index])),
                pattern_bytes(40 + index, static_cast<unsigned>(index)) + '\0')
          << names[index];
    }
  }
}

TEST(UploadRun, TheNameIsUpperCasedWithLeadingBlanksDroppedAndATrailingBlankKept) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string shown;
    std::string file_sent;  // of the two files below
  };
  const std::vector<Case> cases = {
      {"lower case", {"data.bin"}, "DATA.BIN", "data.bin"},
      {"blanks before", {"   data.bin"}, "DATA.BIN", "data.bin"},
      {"a blank after", {"  data.bin "}, "DATA.BIN ", "data.bin "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UploadDirectory dir;
    dir.write("data.bin", pattern_bytes(40, 1));
    dir.write("data.bin ", pattern_bytes(50, 2));
    PtySession session(dir.lptsend_run(c.arguments));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
    EXPECT_TRUE(shows_linked_rows(session));
    EXPECT_TRUE(session.wait_for_rows(completed_rows(c.shown), 6, Duration(0)));
    EXPECT_EQ(dir.received(), *read_file(dir.file(c.file_sent)) + '\0');
  }
}

TEST(UploadRun, EveryProgressPointOfA2560ByteFileShowsItsPercentageOnRow8) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(2560);
  dir.write("DATA.BIN", data);
  PtySession session(dir.lptsend_run({"DATA.BIN"}));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
  // 1792 / 2560 and 2304 / 2560 round below 0.7 and 0.9 in single precision.
  EXPECT_EQ(percentages_written(session.output()),
            (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 69, 80, 89, 100}))
      << session.describe();
  EXPECT_TRUE(session.wait_for_rows(completed_rows("DATA.BIN"), 6, Duration(0)));
  EXPECT_EQ(dir.received(), data + '\0');
}

TEST(UploadRun, AFileThatDoesNotOpenEndsAfterTheOpenCheckWithStatus3AndSendsNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string shown;
    std::string failure;  // the number field and the message
  };
  const std::vector<Case> cases = {
      {"a missing file", {"x.bin"}, "X.BIN", "53 File not found"},
      {"a trailing blank no file has", {"data.bin "}, "DATA.BIN ", "53 File not found"},
      {"a directory", {"dir"}, "DIR", "75 Path/File access error"},
      {"an empty command line", {}, "", "64 Bad file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UploadDirectory dir;
    dir.write("data.bin", pattern_bytes(40));
    dir.make_directory("dir");
    PtySession session(dir.lptsend_run(c.arguments));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(3), kRunTimeout));
    EXPECT_TRUE(shows_linked_rows(session));
    EXPECT_TRUE(session.wait_for_rows(
        {opening_line(c.shown), "File '" + c.shown + "' " + c.failure, kReturning, "", ""}, 6,
        Duration(0)));
    EXPECT_EQ(dir.received(), "");
  }
}

TEST(UploadRun, AnOpeningLineOf80CharactersTakesOneRowAndOneLongerMovesTheRestDown) {
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const std::size_t length : {std::size_t{65}, std::size_t{66}}) {
    SCOPED_TRACE(std::to_string(length) + " characters");
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += characters[i % characters.size()];
    const UploadDirectory dir;
    const std::string data = pattern_bytes(300);
    dir.write(name, data);
    PtySession session(dir.lptsend_run({name}));
    ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));

    // As the screen stood when the transfer began.
    const std::string& output = session.output();
    const std::string start_line = " 0% completed...";
    const std::size_t start = output.find(start_line);
    ASSERT_NE(start, std::string::npos) << session.describe();
    VirtualScreen at_start(24, 80);
    at_start.feed(output.substr(0, start + start_line.size()));
    const std::string opening = opening_line(name);
    const std::vector<std::string> start_rows =
        length == 65 ? std::vector<std::string>{opening, "Uploading file...", start_line, ""}
                     : std::vector<std::string>{opening.substr(0, 80), opening.substr(80),
                                                "Uploading file...", start_line};
    for (std::size_t i = 0; i < start_rows.size(); ++i) {
      EXPECT_EQ(at_start.row(6 + static_cast<int>(i)), start_rows[i]) << at_start.dump();
    }

    // The progress and completion lines stay on row 8, over what is there.
    const std::vector<std::string> end_rows =
        length == 65 ? completed_rows(name)
                     : std::vector<std::string>{opening.substr(0, 80), opening.substr(80),
                                                " 100% completed!", kReturning, ""};
    EXPECT_TRUE(session.wait_for_rows(end_rows, 6, Duration(0)));
    EXPECT_EQ(dir.received(), data + '\0');
  }
}

TEST(UploadRun, AnEmptyFileSendsOnlyTheClosingZeroAndCompletes) {
  const UploadDirectory dir;
  dir.write("EMPTY.BIN", "");
  PtySession session(dir.lptsend_run({"empty.bin"}));
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
  EXPECT_TRUE(shows_linked_rows(session));
  EXPECT_TRUE(session.wait_for_rows(completed_rows("EMPTY.BIN"), 6, Duration(0)));
  EXPECT_EQ(dir.received(), std::string(1, '\0'));
}

TEST(UploadRun, RedirectedRunsWriteTheSameLinesInOrderWithCrLfAndTheirStatus) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(300);
  dir.write("data.bin", data);
  // The bar's redraws are lines of their own once nothing places them.
  const std::vector<std::string> bring_up_lines = {"Initializing parallel port...",
                                                   "Calculating Bogus IPS...",
                                                   "(count line)",
                                                   "Initialising uplink daemon",
                                                   "[        ]",
                                                   ".",
                                                   "........",
                                                   kLinked};
  struct Case {
    const char* what;
    std::string argument;
    int status;
    std::vector<std::string> after_bring_up;
    std::string received;
  };
  const std::vector<Case> cases = {
      {"completed",
       "data.bin",
       0,
       {opening_line("DATA.BIN"), "Uploading file...", " 0% completed...", " 85% completed...",
        " 100% completed!  ", kReturning, ""},
       data + '\0'},
      {"open check failed",
       "x.bin",
       3,
       {opening_line("X.BIN"), "File 'X.BIN' 53 File not found", kReturning},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RedirectedRun run =
        run_redirected(dir.lptsend_run({c.argument}),
                       RedirectedOptions().with_output(OutputSink::File).with_timeout(kRunTimeout));
    EXPECT_EQ(run.end, ProgramEnd::exited(c.status)) << run.describe();
    std::vector<std::string> lines;
    ASSERT_TRUE(crlf_lines(run.output, lines));
    std::vector<std::string> expected = bring_up_lines;
    expected.insert(expected.end(), c.after_bring_up.begin(), c.after_bring_up.end());
    ASSERT_EQ(lines.size(), expected.size()) << run.describe();
    EXPECT_TRUE(is_bogus_count_line(lines[2])) << escape_bytes(lines[2]);
    lines[2] = expected[2];
    EXPECT_EQ(lines, expected) << run.describe();
    EXPECT_EQ(dir.received(), c.received);
  }
}

}  // namespace
}  // namespace lpt::pty

// build/lptsend uploading to the simulated device on terminals that are not
// the usual 80 x 24 UTF-8 xterm: no terminal type or a dumb one, a small and
// a large window, a window resized during the run, and locales that are not
// UTF-8. Every run completes with status 0, the device gets the file and
// the terminal's modes end as they began; what the screen shows is stated
// for each. A refusal on a narrow terminal is wrapped to its width.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/terminal_output_check.h"
#include "pty/upload_run_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {
namespace {

/// Rows 1 to 10 of a completed run of a file whose name fits one row, row 3
/// left empty (the count line differs from run to run).
std::vector<std::string> completed_screen(const std::string& shown_name) {
  return {"Initializing parallel port...",
          "Calculating Bogus IPS...",
          "",
          "Initialising uplink daemon [........]",
          kLinked,
          "Opening file '" + shown_name + "'",
          "Uploading file...",
          " 100% completed!",
          kReturning};
}

/// Runs lptsend on `data` as DATA.BIN to its end with status 0 and checks
/// what every run must give, whatever the terminal.
void expect_completed(const UploadDirectory& dir, PtySession& session, const std::string& data) {
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(0), kRunTimeout));
  EXPECT_TRUE(dir.received() == data + '\0') << "the device did not get the file";
  EXPECT_EQ(session.modes_after(), session.modes_before());
}

TEST(TerminalEdge, WithoutATerminalTypeOrWithADumbOneTheRunWritesPlainLines) {
  // The lines redirected output carries: each bar redraw a line of its own,
  // every percentage a line, nothing placed by row.
  for (const char* term : {"", "dumb"}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    const UploadDirectory dir;
    const std::string data = pattern_bytes(600);
    dir.write("DATA.BIN", data);
    ProgramSpec program = dir.lptsend_run({"data.bin"});
    if (*term) {
      program.set_env("TERM", term);
    } else {
      program.unset_env("TERM");
    }
    PtySession session(program);
    expect_completed(dir, session, data);
    EXPECT_TRUE(plain_lines_only(session.output())) << session.describe();
    std::vector<std::string> lines = session.screen().transcript();
    ASSERT_GE(lines.size(), 3u) << session.describe();
    EXPECT_TRUE(is_bogus_count_line(lines[2])) << session.describe();
    lines[2] = "(count line)";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Initializing parallel port...", "Calculating Bogus IPS...", "(count line)",
                  "Initialising uplink daemon", "[        ]", ".", "........", kLinked,
                  "Opening file 'DATA.BIN'", "Uploading file...", " 0% completed...",
                  " 42% completed...", " 85% completed...", " 100% completed!", kReturning}))
        << session.describe();
  }
}

TEST(TerminalEdge, ASmallOrLargeWindowShowsThe80By24RowsCutToItsWidth) {
  // The text model stays 80 x 24: a wider window shows its rows as they
  // are, wrapped at column 80, and leaves the rest blank. A narrower one
  // shows the first columns of each row, cut: nothing past its last column
  // is written (with autowrap off the terminal would write it over that
  // column, and the name would end in its closing quote, looking whole).
  // Nothing scrolls in a run this short, so a window of 12 rows holds all 10.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.BIN";  // 40 characters
  for (const auto& [rows, columns] : {std::pair{12, 40}, std::pair{60, 200}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    const UploadDirectory dir;
    const std::string data = pattern_bytes(300);
    dir.write(name, data);
    PtySession session(dir.lptsend_run({name}), TerminalOptions().with_size(rows, columns));
    expect_completed(dir, session, data);
    EXPECT_TRUE(only_console_control_bytes(session.output())) << session.describe();
    std::vector<std::string> expected = completed_screen(name);
    for (std::string& row : expected) {
      // Every row here is ASCII but for the block of row 5, 3 bytes a cell.
      const std::size_t cells = row.starts_with(" \u25A0") ? row.size() - 2 : row.size();
      const auto width = static_cast<std::size_t>(columns);
      if (cells > width) row = row.substr(0, width);
    }
    expected[2] = session.row(3);
    EXPECT_TRUE(is_bogus_count_line(session.row(3))) << session.describe();
    EXPECT_TRUE(session.wait_for_screen(expected, Duration(0)));
  }
}

TEST(TerminalEdge, AnOpeningLineLongerThan80ColumnsWrapsAt80OnAWideWindow) {
  const std::string name(100, 'N');
  const UploadDirectory dir;
  const std::string data = pattern_bytes(100);
  dir.write(name, data);
  PtySession session(dir.lptsend_run({name}), TerminalOptions().with_size(60, 200));
  expect_completed(dir, session, data);
  const std::string opening = "Opening file '" + name + "'";
  EXPECT_TRUE(session.wait_for_rows(
      {opening.substr(0, 80), opening.substr(80), " 100% completed!", kReturning, ""}, 6,
      Duration(0)));
}

TEST(TerminalEdge, AWindowResizedDuringTheUploadStillEndsWithTheCompletedRows) {
  const UploadDirectory dir;
  const std::string data = pattern_bytes(4000);
  dir.write("DATA.BIN", data);
  PtySession session(dir.lptsend_run({"data.bin"}));
  const auto percentage_at_least = [](int least) {
    return [least](const VirtualScreen& screen) { return percentage_shown(screen) >= least; };
  };
  ASSERT_TRUE(session.wait_until(percentage_at_least(6), "6 % or more on row 8", kRunTimeout));
  session.resize(30, 100);
  ASSERT_TRUE(session.wait_until(percentage_at_least(40), "40 % or more on row 8", kRunTimeout));
  session.resize(24, 80);
  expect_completed(dir, session, data);
  EXPECT_TRUE(only_console_control_bytes(session.output())) << session.describe();
  std::vector<std::string> expected = completed_screen("DATA.BIN");
  expected[2] = session.row(3);
  EXPECT_TRUE(is_bogus_count_line(session.row(3))) << session.describe();
  EXPECT_TRUE(session.wait_for_screen(expected, Duration(0)));
}

TEST(TerminalEdge, ALocaleThatIsNotUtf8GetsEightBitTextWithControlBytesAsQuestionMarks) {
  // Outside UTF-8 the code page 437 bytes go out as they are (the block is
  // 0xFE, which this UTF-8 screen shows as a replacement character); a
  // control byte of the name becomes '?'. A Latin-1 locale that is not
  // installed is still taken by its name.
  for (const char* locale : {"C", "POSIX", "en_US.ISO-8859-1"}) {
    SCOPED_TRACE(std::string("LC_ALL=LANG=") + locale);
    const UploadDirectory dir;
    const std::string data = pattern_bytes(300);
    const std::string name =
        "\x1b[2J\x9b"
        "1M.BIN";
    dir.write(name, data);
    ProgramSpec program = dir.lptsend_run({name});
    program.set_env("LANG", locale).set_env("LC_ALL", locale);
    PtySession session(program);
    expect_completed(dir, session, data);
    const std::string& output = session.output();
    EXPECT_TRUE(only_console_control_bytes(output, OutputEncoding::EightBit)) << session.describe();
    EXPECT_NE(output.find(" \xfe Uplink established."), std::string::npos) << session.describe();
    EXPECT_NE(output.find("Opening file '?[2J?1M.BIN'"), std::string::npos) << session.describe();
    EXPECT_EQ(output.find("\u25A0"), std::string::npos) << session.describe();
    std::vector<std::string> expected = completed_screen("?[2J?1M.BIN");
    expected[2] = session.row(3);
    expected[4] = session.row(5);
    // The count line's block is 0xFE too: the replacement character here.
    const std::string replacement = "\uFFFD";
    std::string count_line = session.row(3);
    if (count_line.starts_with(" " + replacement)) {
      count_line.replace(1, replacement.size(), "\u25A0");
    }
    EXPECT_TRUE(is_bogus_count_line(count_line)) << session.describe();
    EXPECT_TRUE(session.wait_for_screen(expected, Duration(0)));
    EXPECT_FALSE(session.screen().first_styled_cell());
  }
}

}  // namespace
}  // namespace lpt::pty

namespace lpt::pty {
namespace {

/// The rows of a refusal, from row 2 to the row before "Hit any key...",
/// after a run of `program` on a terminal `columns` wide; fails the test
/// when the program does not come to that line.
std::vector<std::string> refusal_rows(const ProgramSpec& program, int columns) {
  PtySession session(program, TerminalOptions().with_size(24, columns));
  std::vector<std::string> rows;
  if (!session.wait_for_text(kHitAnyKey)) {
    ADD_FAILURE() << session.describe();
    return rows;
  }
  EXPECT_EQ(session.row(1), "Initializing parallel port...") << session.describe();
  for (int row = 2; row <= 24 && session.row(row) != kHitAnyKey; ++row) {
    rows.push_back(session.row(row));
  }
  session.send(" ");
  EXPECT_TRUE(session.exits_with(ProgramEnd::exited(5)));
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += (text.empty() ? "" : " ") + row;
  return text;
}

TEST(TerminalEdge, ARefusalWiderThanANarrowTerminalIsWrappedAtBlanksToItsWidth) {
  const UploadDirectory dir;
  dir.write("DATA.BIN", pattern_bytes(10));
  for (const char* port : {"sim:bogus", "nonsense"}) {
    SCOPED_TRACE(port);
    const ProgramSpec program = dir.lptsend_run({"DATA.BIN"}).set_env("LPTSEND_PORT", port);
    const std::vector<std::string> at80 = refusal_rows(program, 80);
    ASSERT_GE(at80.size(), 2U) << "the message is longer than a row";
    for (int columns : {100, 132}) {
      EXPECT_EQ(refusal_rows(program, columns), at80) << "at " << columns << " columns as at 80";
    }
    for (int columns : {60, 40}) {
      SCOPED_TRACE(columns);
      const std::vector<std::string> rows = refusal_rows(program, columns);
      EXPECT_GT(rows.size(), at80.size());
      for (const std::string& row : rows) {
        EXPECT_LE(row.size(), static_cast<std::size_t>(columns)) << row;
      }
      EXPECT_EQ(joined(rows), joined(at80)) << "every word whole, none lost";
    }
  }
}

}  // namespace
}  // namespace lpt::pty

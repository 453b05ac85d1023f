// build/lptsend given hostile names and files, on a pseudo-terminal against
// the simulated device: names holding escape sequences, other control bytes
// and invalid UTF-8, blanks, long names, paths that cannot lead to a file,
// things that are no regular file and a file the user may not read (files
// that change while they are sent: changed_file_test.cpp). Each run must end
// by itself with its own screen, exit status and error; the directory it
// looked in stays as it was; no byte of the name acts on the terminal.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/console/text.h"
#include "pty/expected_screen.h"
#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/run_place.h"
#include "pty/terminal_output_check.h"
#include "pty/upload_run_fixture.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {
namespace {

/// What lstat says of one entry, all that a write or a creation changes.
using EntryState = std::tuple<mode_t, off_t, long, long, ino_t>;

/// Every entry of `directory` and the directory itself ("."), by name.
std::map<std::string, EntryState> snapshot(const std::string& directory) {
  std::map<std::string, EntryState> entries;
  const auto add = [&](const std::string& name, const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) throw_errno("lstat " + path);
    entries[name] = {status.st_mode, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
                     status.st_ino};
  };
  add(".", directory);
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    add(entry.path().filename().string(), entry.path().string());
  }
  return entries;
}

/// How a run ends.
enum class Ending {
  Completed,    // status 0, the device got the file and the closing 0
  OpenFailed,   // status 3, after the open check's two lines
  ErrorReport,  // status 5, the platform's report after " 0% completed..."
};

struct Case {
  std::string label;  // the test's name
  std::function<void(const RunPlace&)> prepare;
  std::string argument;  // the whole command line
  std::string shown;     // the upload name the program derives from it
  Ending ending;
  /// OpenFailed: the number field and message ("53 File not found").
  /// ErrorReport: the whole line, label and message.
  std::string failure;
  /// Completed: the file (in the working directory) the device must get.
  std::string sent;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

std::string repeated_letters(std::size_t length) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += letters[i % letters.size()];
  return name;
}

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

/// Makes a file `name` holding `size` pattern bytes.
std::function<void(const RunPlace&)> file_of(std::string name, std::size_t size) {
  return [name, size](const RunPlace& place) { place.write(name, pattern_bytes(size, 7)); };
}

void nothing(const RunPlace&) {}

/// A socket file bound at `path`; the socket itself is closed again.
void make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw_errno("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    close(fd);
    GTEST_FAIL() << "socket path too long: " << path;
  }
  path.copy(address.sun_path, path.size());
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int failure = errno;
  close(fd);
  errno = failure;
  if (bound != 0) throw_errno("bind " + path);
}

/// Rows 1 to 5 of a linked run, here as lines of a transcript.
::testing::AssertionResult linked_lines(const std::vector<std::string>& lines) {
  if (lines.size() >= 5 && lines[0] == "Initializing parallel port..." &&
      lines[1] == "Calculating Bogus IPS..." && is_bogus_count_line(lines[2]) &&
      lines[3] == "Initialising uplink daemon [........]" && lines[4] == kLinked) {
    return ::testing::AssertionSuccess();
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return ::testing::AssertionFailure() << "the bring-up lines are wrong:\n" << all;
}

/// The screen of `c` after its run, rows 1 to 5 as `bring_up` shows them.
std::vector<std::string> expected_transcript(const Case& c,
                                             const std::vector<std::string>& bring_up) {
  ExpectedScreen screen(bring_up);
  screen.print_line("Opening file '" + c.shown + "'");
  switch (c.ending) {
    case Ending::Completed:
      screen.print_line("Uploading file...");
      screen.print_line(" 0% completed...");
      screen.locate(8, 1);
      screen.print_line(" 100% completed!  ");
      screen.print_line(kReturning);
      screen.print_line("");
      break;
    case Ending::OpenFailed: {
      const std::size_t blank = c.failure.find(' ');
      screen.print_text("File '" + c.shown + "'");
      screen.print_text(std::string(" ").append(c.failure, 0, blank).append(" "));
      screen.print_line(c.failure.substr(blank + 1));
      screen.print_line(kReturning);
      break;
    }
    case Ending::ErrorReport:
      screen.print_line("Uploading file...");
      screen.print_line(" 0% completed...");
      for (const std::string& line : lines_broken_at_blanks(c.failure)) screen.print_line(line);
      screen.print_line(kHitAnyKey);
      break;
  }
  return screen.transcript();
}

int status_of(Ending ending) {
  switch (ending) {
    case Ending::Completed: return 0;
    case Ending::OpenFailed: return 3;
    case Ending::ErrorReport: return 5;
  }
  return -1;
}

/// Runs `program` for `c` in `place` and checks all that the run must show.
void check_run(const Case& c, const RunPlace& place, const ProgramSpec& program) {
  const auto before = snapshot(place.work.path());
  PtySession session(program);
  if (c.ending == Ending::ErrorReport) {
    ASSERT_TRUE(session.wait_for_text(kHitAnyKey, kRunTimeout));
    session.send(" ");
  }
  ASSERT_TRUE(session.exits_with(ProgramEnd::exited(status_of(c.ending)), kRunTimeout));

  const std::vector<std::string> shown = session.screen().transcript();
  ASSERT_TRUE(linked_lines(shown)) << session.describe();
  const std::vector<std::string> bring_up(shown.begin(), shown.begin() + 5);
  EXPECT_EQ(shown, expected_transcript(c, bring_up)) << session.describe();

  EXPECT_TRUE(only_console_control_bytes(session.output())) << session.describe();
  if (c.shown.find_first_of("\x1b\x07\x08\r\n\x7f\x9b") != std::string::npos) {
    EXPECT_EQ(session.output().find(c.shown), std::string::npos) << "the name went out raw";
  }
  EXPECT_EQ(session.screen().title(), "");
  EXPECT_EQ(session.screen().bells(), 0);
  EXPECT_FALSE(session.screen().alternate_screen());
  EXPECT_FALSE(session.screen().first_styled_cell());
  EXPECT_EQ(session.modes_after(), session.modes_before());

  EXPECT_EQ(snapshot(place.work.path()), before) << "the working directory changed";
  if (c.ending == Ending::Completed) {
    EXPECT_EQ(place.received(), *read_file(place.file(c.sent)) + '\0');
  } else {
    EXPECT_EQ(place.received(), "");
  }
}

class HostileName : public ::testing::TestWithParam<Case> {};

TEST_P(HostileName, EndsWithItsOwnScreenStatusAndErrorAndChangesNothing) {
  const Case& c = GetParam();
  const RunPlace place;
  c.prepare(place);
  check_run(c, place,
            lptsend("sim:save=" + place.save_path(), {c.argument}).in_directory(place.work.path()));
}

// As typed; the program shows and opens them upper-cased.
const std::string kEscapes = "\x1b[2j\x1b[h\x1b]0;t\x07\x1b[31m.bin";
const std::string kControls =
    "\x01\x08\t\r\n\x7f\x9b\x1b"
    "c.bin";
const std::string kInvalidUtf8 = "\xff\xc0\xaf\xed\xa0\x80\xe2\x82.BIN\xc2";
const std::string k146 = repeated_letters(146);

const std::vector<Case> kNames = {
    {"EscapeSequencesOfAFileThatExists", file_of(upper_case(kEscapes), 100), kEscapes,
     upper_case(kEscapes), Ending::Completed, "", upper_case(kEscapes)},
    {"ControlBytesOfAFileThatDoesNot", nothing, kControls, upper_case(kControls),
     Ending::OpenFailed, "53 File not found", ""},
    {"InvalidUtf8OfAFileThatExists", file_of(kInvalidUtf8, 50), kInvalidUtf8, kInvalidUtf8,
     Ending::Completed, "", kInvalidUtf8},
    {"OnlyBlanks", file_of("   ", 10), "   ", "", Ending::OpenFailed, "64 Bad file name", ""},
    {"TwoTrailingBlanks", file_of("DATA.BIN  ", 30), "data.bin  ", "DATA.BIN  ", Ending::Completed,
     "", "DATA.BIN  "},
    {"Of80Characters", file_of(repeated_letters(80), 90), repeated_letters(80),
     repeated_letters(80), Ending::Completed, "", repeated_letters(80)},
    {"Of145Characters", file_of(repeated_letters(145), 90), repeated_letters(145),
     repeated_letters(145), Ending::Completed, "", repeated_letters(145)},
    {"Of146Characters", file_of(k146, 90), k146, k146, Ending::Completed, "", k146},
    {"Of146CharactersThatDoesNotExist", nothing, k146, k146, Ending::OpenFailed,
     "53 File not found", ""},
    {"Of4000Characters", nothing, repeated_letters(4000), repeated_letters(4000),
     Ending::OpenFailed, "64 Bad file name", ""},
};

const std::vector<Case> kPaths = {
    {"ThroughAMissingDirectory", nothing, "nodir/x.bin", "NODIR/X.BIN", Ending::OpenFailed,
     "76 Path not found", ""},
    {"ThroughAFile", file_of("DATA.BIN", 10), "data.bin/x", "DATA.BIN/X", Ending::OpenFailed,
     "76 Path not found", ""},
    {"ALinkLoop",
     [](const RunPlace& place) {
       std::filesystem::create_symlink("LOOP2", place.file("LOOP"));
       std::filesystem::create_symlink("LOOP", place.file("LOOP2"));
     },
     "loop", "LOOP", Ending::OpenFailed, "75 Path/File access error", ""},
    {"ADanglingLink",
     [](const RunPlace& place) { std::filesystem::create_symlink("GONE", place.file("LINK")); },
     "link", "LINK", Ending::OpenFailed, "53 File not found", ""},
    {"AFifoWithoutWriter",
     [](const RunPlace& place) {
       if (mkfifo(place.file("FIFO").c_str(), 0644) != 0) throw_errno("mkfifo");
     },
     "fifo", "FIFO", Ending::ErrorReport,
     "Bad file mode (opening FIFO: it is a FIFO, not a regular file; only a regular file can be "
     "sent)",
     ""},
    {"ASocket", [](const RunPlace& place) { make_socket(place.file("SOCK")); }, "sock", "SOCK",
     Ending::OpenFailed, "68 Device unavailable", ""},
    {"DevZero", nothing, "/dev/zero", "/DEV/ZERO", Ending::ErrorReport,
     "Bad file mode (opening /DEV/ZERO (found as /dev/zero): it is a character device, not a "
     "regular file; only a regular file can be sent)",
     ""},
    {"DevNull", nothing, "/dev/null", "/DEV/NULL", Ending::ErrorReport,
     "Bad file mode (opening /DEV/NULL (found as /dev/null): it is a character device, not a "
     "regular file; only a regular file can be sent)",
     ""},
};

std::string case_label(const ::testing::TestParamInfo<Case>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(kNames), case_label);
INSTANTIATE_TEST_SUITE_P(Paths, HostileName, ::testing::ValuesIn(kPaths), case_label);

TEST(HostileFile, AFileTheUserMayNotReadFailsTheOpenCheckWithPermissionDenied) {
  constexpr const char* kSetpriv = "/usr/bin/setpriv";
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  const RunPlace place;
  place.write("SECRET.BIN", pattern_bytes(20));
  namespace fs = std::filesystem;
  fs::permissions(place.file("SECRET.BIN"), fs::perms(0600));
  fs::permissions(place.work.path(), fs::perms(0755));
  ASSERT_EQ(chown(place.device.path().c_str(), 65534, 65534), 0);
  const Case c{"", nothing, "secret.bin", "SECRET.BIN", Ending::OpenFailed, "70 Permission denied",
               ""};
  ProgramSpec as_nobody(
      kSetpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", lptsend_path(), c.argument});
  as_nobody.set_env("LPTSEND_PORT", "sim:save=" + place.save_path())
      .in_directory(place.work.path());
  check_run(c, place, as_nobody);
}

}  // namespace
}  // namespace lpt::pty

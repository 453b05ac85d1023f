#pragma once
// What the runs of build/lptsend against the simulated device share: a
// directory of files to upload, the save file the device writes, and the
// bring-up rows every linked run starts with.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty/child_process.h"
#include "pty/programs.h"
#include "pty/pty_session.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {

/// A run costs about 1-2 s of calibrated busy time plus ~0.5 ms per byte,
/// more on a slow or loaded machine.
inline constexpr Duration kRunTimeout{30000};

inline const std::string kReturning = "Now returning to command prompt...";
inline const std::string kLinked = " \u25A0 Uplink established.";
/// Row 5 when no attempt of the bring-up found the device.
inline const std::string kLinkFailed = " ! Failed to initialise link. Check the hardware.";
/// The last line of the platform's error report, which waits for a key.
inline const std::string kHitAnyKey = "Hit any key to return to system";

/// `size` bytes that differ from their neighbours and cover every value,
/// 0x00 and ESC included, so a lost, doubled or shifted byte shows.
inline std::string pattern_bytes(std::size_t size, unsigned seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 167 + i / 256 + seed) & 0xFF);
  }
  return bytes;
}

/// A directory of the test's own (unique per process and test), removed
/// with everything in it when it goes. The device's save file lives in it.
class UploadDirectory {
 public:
  UploadDirectory() {
    std::string name = ::testing::TempDir() + "/lptsend_upload.XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw_errno("mkdtemp " + name);
    path_ = name;
  }
  ~UploadDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  UploadDirectory(const UploadDirectory&) = delete;
  UploadDirectory& operator=(const UploadDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  /// Creates (or replaces) `name` holding `bytes`.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw_errno("write " + file(name));
  }
  void make_directory(const std::string& name) const {
    std::filesystem::create_directory(file(name));
  }

  /// Where the device writes what it received.
  std::string save_path() const { return file("received.bin"); }
  /// What the device received; std::nullopt when it wrote no save file.
  std::optional<std::string> received() const { return read_file(save_path()); }

  /// lptsend in this directory on the simulated device with `options`
  /// (comma-separated, may be empty) and the save file, given `arguments`.
  ProgramSpec lptsend_run(std::vector<std::string> arguments,
                          const std::string& options = "") const {
    const std::string port =
        "sim:" + (options.empty() ? "" : options + ",") + "save=" + save_path();
    return lptsend(port, std::move(arguments)).in_directory(path_);
  }

 private:
  std::string path_;
};

/// True when `text` is one or more decimal digits and nothing else.
inline bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// True for the count line of the calibration: " ■ Bogus IPS count: " and a
/// whole number of thousands, perhaps negative.
inline bool is_bogus_count_line(std::string_view row) {
  constexpr std::string_view kStart = " \u25A0 Bogus IPS count: ";
  if (!row.starts_with(kStart) || !row.ends_with("K")) return false;
  std::string_view number = row.substr(kStart.size(), row.size() - kStart.size() - 1);
  if (number.starts_with("-")) number.remove_prefix(1);
  return is_digits(number);
}

/// The percentage row 8 shows while the upload runs (" 42% completed...");
/// 0 before the first progress point and once the upload has ended.
inline int percentage_shown(const VirtualScreen& screen) {
  const std::string row = screen.row(8);
  const std::string line = "% completed...";
  if (!row.starts_with(" ") || !row.ends_with(line)) return 0;
  const std::string number = row.substr(1, row.size() - 1 - line.size());
  return is_digits(number) ? std::stoi(number) : 0;
}

/// Waits until the upload has passed a progress point: row 8 shows more
/// than 0 %.
inline ::testing::AssertionResult wait_for_progress(PtySession& session) {
  return session.wait_until(
      [](const VirtualScreen& screen) { return percentage_shown(screen) > 0; },
      "a percentage past 0 on row 8", kRunTimeout);
}

/// Rows 1 to 4 of every run that got as far as the handshake: the two
/// opening lines, the count line and the uplink line with the bracket bar
/// showing `bar` (eight cells) after a blank column 27.
inline ::testing::AssertionResult shows_bring_up_rows(const PtySession& session,
                                                      const std::string& bar) {
  std::string wrong;
  if (session.row(1) != "Initializing parallel port...") wrong += "row 1\n";
  if (session.row(2) != "Calculating Bogus IPS...") wrong += "row 2\n";
  if (!is_bogus_count_line(session.row(3))) wrong += "row 3\n";
  if (session.row(4) != "Initialising uplink daemon [" + bar + "]") wrong += "row 4\n";
  if (session.code_point(4, 27) != U' ') wrong += "row 4 column 27 not blank\n";
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bring-up rows wrong: " << wrong << session.describe();
}

/// Rows 1 to 5 of a run whose link came up.
inline ::testing::AssertionResult shows_linked_rows(const PtySession& session) {
  ::testing::AssertionResult rows = shows_bring_up_rows(session, "........");
  if (!rows) return rows;
  if (session.row(5) != kLinked) {
    return ::testing::AssertionFailure() << "row 5 is not the link line\n" << session.describe();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lpt::pty

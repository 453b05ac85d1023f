#include "platform/linux/files/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console/cp437.h"
#include "platform/linux/files/case_insensitive_path.h"
#include "platform/linux/files/open_retrying.h"

namespace lpt {

namespace {

bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// `path`'s directory ("." when it names none) and its last component.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

/// Removes the file `path` came to name by being opened for writing.
void remove_created(const std::string& path) {
  // Through a symbolic link the file made is the link's target.
  char* const target = ::realpath(path.c_str(), nullptr);
  (void)::unlink(target != nullptr ? target : path.c_str());
  std::free(target);
}

/// Writes `text` to standard error as it is. What it tells is only a hint:
/// a write that fails leaves nothing to do.
void write_to_standard_error(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

/// A FIFO at `path` that nobody reads yet: opening it for writing would
/// wait for a reader. Returns the descriptor when a reader is there already
/// (opened without waiting, and made blocking again), -1 otherwise.
int open_fifo_with_reader(const std::string& path, bool& waits) {
  waits = false;
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0 || !S_ISFIFO(found.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    waits = errno == ENXIO;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    (void)::close(fd);
    return -1;  // the plain open below tries again
  }
  return fd;
}

}  // namespace

bool name_one_file(const std::string& a, const std::string& b) {
  struct stat found_a {
  }, found_b{};
  const bool a_exists = ::stat(a.c_str(), &found_a) == 0;
  const bool b_exists = ::stat(b.c_str(), &found_b) == 0;
  if (a_exists || b_exists) return a_exists && b_exists && same_identity(found_a, found_b);
  const auto [directory_a, name_a] = split_path(a);
  const auto [directory_b, name_b] = split_path(b);
  if (name_a != name_b || name_a.empty()) return false;
  return ::stat(directory_a.c_str(), &found_a) == 0 && ::stat(directory_b.c_str(), &found_b) == 0 &&
         same_identity(found_a, found_b);
}

void OutputGuard::protect_upload_names(const std::string& typed, const std::string& tail) {
  typed_name_ = typed;
  tail_name_ = tail;
}

void OutputGuard::protect_file(const std::string& path) {
  struct stat found {};
  if (path.empty() || ::stat(path.c_str(), &found) != 0) return;
  const bool known = std::any_of(files_.begin(), files_.end(), [&](const Identity& file) {
    return file.device == found.st_dev && file.inode == found.st_ino;
  });
  if (!known) files_.push_back({found.st_dev, found.st_ino, path});
}

void OutputGuard::protect_terminals() {
  const auto add = [this](int fd) {
    struct stat found {};
    if (::isatty(fd) && ::fstat(fd, &found) == 0 && S_ISCHR(found.st_mode)) {
      terminals_.push_back(found.st_rdev);
    }
  };
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) add(fd);
  const int controlling = open_retrying("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (controlling >= 0) {
    add(controlling);
    (void)::close(controlling);
  }
}

Result<int> OutputGuard::open_for_writing(const std::string& path, mode_t mode,
                                          const std::string& what, const std::string& setting,
                                          SignalChecks* signals) const {
  // Opened without O_TRUNC: what it is can only be known once it is open,
  // and a file that must not be written is then left as it was.
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  bool waits = false;
  int fd = open_fifo_with_reader(path, waits);
  // Without a reader the open below waits for one: say so on standard
  // error, on a terminal as a line taken back (blanked) once the wait ends,
  // so that the screen drawn there stays as it was.
  // Control bytes shown as '?', one column each, so that the blanks that
  // take the line back cover it exactly.
  const std::string hint = "Waiting for a program to read the FIFO " +
                           screen_text(setting, TextEncoding::EightBit) + "; Ctrl+C ends the run";
  const bool on_terminal = ::isatty(STDERR_FILENO) == 1;
  if (waits) write_to_standard_error(on_terminal ? "\r" + hint + "\r" : hint + "\n");
  while (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) break;
    if (signals != nullptr) signals->check_signals();
  }
  if (waits && on_terminal) {
    // Built in place: GCC 12 warns falsely (-Wrestrict) on "\r" + string.
    std::string blank(hint.size() + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write_to_standard_error(blank);
  }
  if (fd < 0) {
    PlatformError failed = errno_error(errno, what);
    failed.message +=
        ". Name a file in a directory that exists and that you may write (" + setting + ")";
    return failed;
  }

  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int e = errno;
    (void)::close(fd);
    return errno_error(e, what);
  }
  if (const Status refused = refusal_of(opened, setting); !refused.ok()) {
    (void)::close(fd);
    if (!existed) remove_created(path);
    return refused.error();
  }
  if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    (void)::close(fd);
    return errno_error(e, what);
  }
  outputs_->push_back({opened.st_dev, opened.st_ino, setting});
  return fd;
}

Status OutputGuard::refusal_of(const struct stat& opened, const std::string& setting) const {
  for (const Identity& file : files_) {
    if (file.device == opened.st_dev && file.inode == opened.st_ino) {
      return bad_setting(setting + ": that is the file being uploaded (" + file.name +
                         "); nothing was written to it. Name another file");
    }
  }
  const std::string upload = upload_name_opening(opened);
  if (!upload.empty()) {
    return bad_setting(setting + ": the upload's name would open that file (as " + upload +
                       "); nothing was written to it. Name another file");
  }
  for (const Identity& output : *outputs_) {
    if (output.device == opened.st_dev && output.inode == opened.st_ino) {
      return bad_setting(setting + ": that is the file " + output.name +
                         " writes as well; name another file");
    }
  }
  const bool terminal = S_ISCHR(opened.st_mode) && std::find(terminals_.begin(), terminals_.end(),
                                                             opened.st_rdev) != terminals_.end();
  if (terminal) {
    return bad_setting(setting +
                       ": that is the terminal the program shows its screen on; name "
                       "a file");
  }
  return {};
}

std::string OutputGuard::upload_name_opening(const struct stat& opened) const {
  const auto opens = [&](const std::string& name) {
    struct stat found {};
    return !name.empty() && ::stat(name.c_str(), &found) == 0 && same_identity(found, opened);
  };
  if (opens(typed_name_)) return typed_name_;
  if (tail_name_.empty()) return "";
  if (opens(tail_name_)) return tail_name_;
  // Looked for again now that the output exists: a file it created in
  // another case would be found, or would leave several to choose from.
  const CaseResolution found = resolve_ignoring_case(tail_name_);
  if (found.outcome == CaseResolution::Outcome::Resolved && opens(found.path)) return found.path;
  if (found.outcome == CaseResolution::Outcome::Ambiguous) {
    const std::string prefix = found.directory == "." ? "" : found.directory + "/";
    for (const std::string& match : found.matches) {
      if (opens(prefix + match)) return prefix + match;
    }
  }
  return "";
}

}  // namespace lpt

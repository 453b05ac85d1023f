#include "platform/linux/files/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/files/open_retrying.h"

namespace lpt {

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
  int fd = -1;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) break;
    if (signals != nullptr) signals->check_signals();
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
  for (const Identity& file : files_) {
    if (file.device == opened.st_dev && file.inode == opened.st_ino) {
      (void)::close(fd);
      return bad_setting(setting + ": that is the file being uploaded (" + file.name +
                         "); nothing was written to it. Name another file");
    }
  }
  const bool terminal = S_ISCHR(opened.st_mode) && std::find(terminals_.begin(), terminals_.end(),
                                                             opened.st_rdev) != terminals_.end();
  if (terminal) {
    (void)::close(fd);
    return bad_setting(setting +
                       ": that is the terminal the program shows its screen on; name "
                       "a file");
  }
  if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    (void)::close(fd);
    return errno_error(e, what);
  }
  return fd;
}

}  // namespace lpt

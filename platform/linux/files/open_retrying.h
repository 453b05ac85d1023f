#pragma once
// open(2), again when a signal interrupts it before it is done.

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace lpt {

/// open(`path`, `flags`, `mode`), retried on EINTR: the descriptor, or -1
/// with errno set. For opens that cannot block for long (devices, /proc):
/// one that may wait for ever (a FIFO) must be a signal check point
/// instead. Async-signal-safe.
inline int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

inline int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  return open_retrying(path.c_str(), flags, mode);
}

}  // namespace lpt

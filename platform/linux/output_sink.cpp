#include "platform/linux/output_sink.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace lpt {

namespace {

/// Waits until `fd` takes more bytes; false when poll itself fails.
bool wait_for_room(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    if (poll(&entry, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Status FdOutputSink::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for_room(fd_)) continue;
    }
    // write(2) returning 0 for a non-empty buffer is no progress either.
    return errno_error(written < 0 ? errno : EIO, "writing to " + name_);
  }
  return std::nullopt;
}

void FdOutputSink::write_from_signal(const char* bytes, std::size_t size) noexcept {
  const int saved_errno = errno;
  while (size > 0) {
    const ssize_t written = write(fd_, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (!(written < 0 && errno == EINTR) &&
               !(written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room(fd_))) {
      break;
    }
  }
  errno = saved_errno;
}

int FdOutputSink::rows() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace lpt

#include "platform/linux/files/output_sink.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace lpt {

namespace {

/// Waits until `fd` takes more bytes, or a signal came and `signals` (when
/// given) had its check point; false when poll itself fails.
bool wait_for_room(int fd, SignalChecks* signals) {
  pollfd entry{fd, POLLOUT, 0};
  if (poll(&entry, 1, -1) >= 0) return true;
  if (errno != EINTR) return false;
  if (signals != nullptr) signals->check_signals();
  return true;
}

}  // namespace

bool room_soon(int fd) noexcept {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    const int ready = poll(&entry, 1, kSignalWriteWaitMs);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

Status FdOutputSink::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      // A short write is what a signal leaves when some bytes went out.
      if (static_cast<std::size_t>(written) < bytes.size() && signals_ != nullptr) {
        signals_->check_signals();
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      // Blocked (a full or stopped terminal) until a signal came.
      if (signals_ != nullptr) signals_->check_signals();
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for_room(fd_, signals_)) continue;
    }
    // write(2) returning 0 for a non-empty buffer is no progress either.
    return errno_error(written < 0 ? errno : EIO, "writing to " + name_);
  }
  return {};
}

bool FdOutputSink::write_from_signal(const char* bytes, std::size_t size) noexcept {
  return write_all_from_signal(fd_, bytes, size);
}

bool write_all_from_signal(int fd, const char* bytes, std::size_t size) noexcept {
  const int saved_errno = errno;
  while (size > 0 && room_soon(fd)) {
    const ssize_t written = write(fd, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (!(written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) {
      break;
    }
  }
  errno = saved_errno;
  return size == 0;
}

int FdOutputSink::rows() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

int FdOutputSink::columns() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace lpt

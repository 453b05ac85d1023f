#include "platform/linux/terminal/tty_keyboard.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include <ctime>

#include "platform/linux/signals/emergency.h"

namespace lpt {

namespace {

constexpr std::size_t kReadChunk = 64;

}  // namespace

TtyKeyboard::TtyKeyboard(int fd, SignalChecks& signals, std::chrono::milliseconds escape_timeout)
    : fd_(fd), signals_(&signals), escape_timeout_(escape_timeout), terminal_mode_(fd) {}

TtyKeyboard::TtyKeyboard(int fd, std::chrono::milliseconds escape_timeout)
    : fd_(fd), signals_(nullptr), escape_timeout_(escape_timeout), terminal_mode_(fd) {}

std::string TtyKeyboard::poll_key() { return next_key(false); }

std::string TtyKeyboard::wait_key() { return next_key(true); }

std::string TtyKeyboard::next_key(bool block) {
  for (;;) {
    if (decoder_.has_key()) return decoder_.take_key();
    if (ended_) {
      decoder_.escape_timed_out();  // no byte will ever complete it
      return decoder_.take_key();
    }
    const bool in_sequence = decoder_.awaiting_more();
    const int timeout_ms = in_sequence ? milliseconds_to_deadline() : (block ? -1 : 0);
    switch (wait_readable(timeout_ms)) {
      case Readiness::Readable:
        if (!read_and_decode()) ended_ = true;
        break;
      case Readiness::Ended: ended_ = true; break;
      case Readiness::Quiet:
        if (in_sequence) {
          if (milliseconds_to_deadline() == 0) decoder_.escape_timed_out();
        } else if (!block) {
          return "";
        }
        break;
    }
  }
}

TtyKeyboard::Readiness TtyKeyboard::wait_readable(int timeout_ms) {
  struct pollfd entry {};
  entry.fd = fd_;
  entry.events = POLLIN;
  for (;;) {
    const int ready = poll_once(entry, timeout_ms);
    if (ready > 0) {
      if (entry.revents & POLLNVAL) return Readiness::Ended;
      // POLLHUP and POLLERR are left to read(), which then gives the
      // remaining bytes, the end or the error.
      return Readiness::Readable;
    }
    if (ready == 0) return Readiness::Quiet;
    if (errno == EINTR) {
      // Ends the run here, or stops it and comes back.
      if (signals_ != nullptr) {
        signals_->check_signals();
        // A record the check leaves (the run is ending already) would
        // interrupt every wait from now on: no key can be had.
        if (signals_->signal_recorded()) return Readiness::Ended;
      }
      // Went on: wait again, but no longer than the ESC deadline.
      if (timeout_ms > 0) timeout_ms = decoder_.awaiting_more() ? milliseconds_to_deadline() : 0;
      if (timeout_ms == 0) return Readiness::Quiet;
      continue;
    }
    return Readiness::Ended;  // poll itself failed: no input can be read
  }
}

int TtyKeyboard::poll_once(pollfd& entry, int timeout_ms) {
  if (signals_ == nullptr || timeout_ms == 0) return poll(&entry, 1, timeout_ms);
  const SignalsBlocked held(recorded_signals());
  if (signals_->signal_recorded()) {
    errno = EINTR;  // came before the wait: act on it first
    return -1;
  }
  struct timespec limit {};
  limit.tv_sec = timeout_ms / 1000;
  limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1'000'000;
  return ppoll(&entry, 1, timeout_ms < 0 ? nullptr : &limit, &held.previous());
}

bool TtyKeyboard::read_and_decode() {
  std::uint8_t bytes[kReadChunk];
  ssize_t count;
  for (;;) {
    count = read(fd_, bytes, sizeof bytes);
    if (!(count < 0 && errno == EINTR)) break;
    if (signals_ != nullptr) signals_->check_signals();
  }
  if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  if (count == 0) return false;
  for (ssize_t index = 0; index < count; ++index) {
    const bool was_in_sequence = decoder_.awaiting_more();
    decoder_.feed(bytes[index]);
    if (!was_in_sequence && decoder_.awaiting_more()) {
      escape_deadline_ = Clock::now() + escape_timeout_;
    }
  }
  return true;
}

int TtyKeyboard::milliseconds_to_deadline() const {
  const auto left = escape_deadline_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace lpt

#pragma once
// The keyboard on a file descriptor: standard input for the program, a pipe
// or a pseudo-terminal for the tests.

#include <poll.h>

#include <chrono>
#include <string>

#include "platform/console/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/linux/terminal/keyboard_terminal_mode.h"
#include "platform/signal_checks.h"

namespace lpt {

/// How long an ESC may wait for the rest of a sequence before it counts as
/// the ESC key.
inline constexpr std::chrono::milliseconds kEscapeTimeout{40};

/// Keys read from `fd` and decoded by KeyDecoder.
///
/// When `fd` is a terminal it is held in the keyboard's input mode (see
/// KeyboardTerminalMode) for the keyboard's lifetime. Otherwise its bytes
/// are the keys, decoded the same way; the descriptor's flags are never
/// changed (no O_NONBLOCK: it is shared with other processes), every read
/// is preceded by poll(2) so that no call blocks where it must not.
///
/// End of input: read gives 0 (end of a pipe or file, a hung-up terminal),
/// poll reports the descriptor invalid, or a read fails with anything but
/// EAGAIN/EINTR. From then on the keys already decoded are still given,
/// then poll_key and wait_key both return "" at once, for ever.
///
/// Bytes are read only when no decoded key waits, so type-ahead stays in the
/// kernel's buffer rather than piling up here.
///
/// Signals: every wait is a check point of `signals` (a terminating signal
/// ends the run from the wait, a stop stops it there). A wait never starts
/// once a signal is recorded: the record is looked at with the signals held
/// back, and ppoll(2) lets them through as it starts waiting.
class TtyKeyboard final : public Keyboard {
 public:
  /// `fd` stays owned by the caller and must stay open while the keyboard
  /// lives; `signals` is not owned and must outlive it. `escape_timeout` is
  /// how long a lone ESC (or a cut-short sequence) waits for its next byte,
  /// counted from the read that brought the ESC.
  TtyKeyboard(int fd, SignalChecks& signals,
              std::chrono::milliseconds escape_timeout = kEscapeTimeout);
  /// Without signal checks (tests of the decoding): a signal only makes a
  /// wait go on.
  explicit TtyKeyboard(int fd, std::chrono::milliseconds escape_timeout = kEscapeTimeout);

  /// Returns at once, except that after an ESC byte it may wait until the
  /// ESC timeout has passed since that byte came.
  std::string poll_key() override;
  /// Blocks in poll(2) until a key comes; "" at once at end of input.
  std::string wait_key() override;
  /// True when `fd` is a terminal.
  bool is_interactive() const override { return terminal_mode_.is_terminal(); }
  /// An error when the terminal's clean-up could not be registered.
  const Status& cleanup_status() const { return terminal_mode_.cleanup_status(); }
  bool input_ended() const override {
    return ended_ && !decoder_.has_key() && !decoder_.awaiting_more();
  }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Readiness { Readable, Quiet, Ended };

  /// The next key; waits only up to the ESC deadline unless `block`.
  std::string next_key(bool block);
  /// poll(2) for `timeout_ms` (-1: no limit); a signal is a check point,
  /// then the wait goes on.
  Readiness wait_readable(int timeout_ms);
  /// One poll(2) of `entry`; with signal checks and a timeout, one ppoll(2)
  /// that does not start (EINTR) when a signal is already recorded.
  int poll_once(pollfd& entry, int timeout_ms);
  /// One read of the bytes waiting, fed to the decoder; false at end of input.
  bool read_and_decode();
  /// Milliseconds until the ESC deadline, rounded up, at least 0.
  int milliseconds_to_deadline() const;

  const int fd_;
  SignalChecks* const signals_;
  const std::chrono::milliseconds escape_timeout_;
  KeyboardTerminalMode terminal_mode_;
  KeyDecoder decoder_;
  bool ended_ = false;
  /// When the open escape sequence must be complete.
  Clock::time_point escape_deadline_{};
};

}  // namespace lpt

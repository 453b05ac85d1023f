#pragma once
// The input mode of a terminal while the program reads keys from it.

#include <signal.h>
#include <termios.h>

#include "platform/linux/signals/signal_actions.h"

namespace lpt {

/// While alive, puts the terminal on `fd` in the keyboard's mode: not
/// canonical (bytes are readable one by one, no line editing), no echo,
/// VMIN 1 / VTIME 0, with ISIG and every other setting left as found, so
/// Ctrl+C still raises SIGINT. The change is made with TCSANOW, so keys typed
/// before are kept. The settings found are put back when destroyed, before
/// a stop (Ctrl+Z) and by the emergency actions (the last resort of a run
/// ended by a signal), and the keyboard's mode is put back by the resume
/// actions after a stop.
///
/// The mode is only applied while the process is in the terminal's
/// foreground process group (or the terminal is not its controlling
/// terminal): a job started or continued in the background leaves the
/// shell's settings alone and takes its mode when brought to the foreground.
/// Only what it applied is restored.
///
/// On a descriptor that is not a terminal it does nothing. A failing
/// tcsetattr leaves the terminal as it was (keys still come, perhaps echoed
/// and by lines); there is no error to report at this point of a run.
class KeyboardTerminalMode {
 public:
  /// `fd` stays owned by the caller and must stay open while this lives.
  explicit KeyboardTerminalMode(int fd);
  ~KeyboardTerminalMode();
  KeyboardTerminalMode(const KeyboardTerminalMode&) = delete;
  KeyboardTerminalMode& operator=(const KeyboardTerminalMode&) = delete;

  /// True when `fd` is a terminal whose settings could be read.
  bool is_terminal() const { return is_terminal_; }
  /// An error when the clean-up could not be registered: the mode was then
  /// left as found, and the keyboard must not be used.
  const Status& cleanup_status() const { return actions_.status(); }

 private:
  /// Async-signal-safe: tcgetpgrp, getpgrp and tcsetattr on prepared state;
  /// run with SIGTTOU blocked.
  static void restore_action(void* self);
  static void resume_action(void* self);
  void apply_keyboard_mode();
  void restore_found_mode();

  const int fd_;
  bool is_terminal_ = false;
  struct termios found_ {};
  struct termios keyboard_mode_ {};
  /// The keyboard's mode is (or is being) applied; read by the handlers.
  volatile sig_atomic_t applied_ = 0;
  SignalActions actions_;
};

}  // namespace lpt

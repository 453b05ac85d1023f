#include "platform/linux/terminal/keyboard_terminal_mode.h"

#include <unistd.h>
#include <cerrno>

#include "platform/linux/signals/emergency.h"

namespace lpt {

namespace {

/// tcsetattr, retried when a signal interrupts it. Async-signal-safe.
bool set_mode(int fd, const struct termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

/// False only when the terminal is our controlling terminal and another
/// process group owns its foreground. Async-signal-safe.
bool may_take_terminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

/// Runs `set_mode` with SIGTTOU blocked, so that restoring from the
/// background does not stop the process.
bool set_mode_without_stop(int fd, const struct termios& mode) {
  const SignalsBlocked no_terminal_stop({SIGTTOU});
  return set_mode(fd, mode);
}

}  // namespace

KeyboardTerminalMode::KeyboardTerminalMode(int fd) : fd_(fd) {
  if (!isatty(fd_) || tcgetattr(fd_, &found_) != 0) return;
  is_terminal_ = true;
  keyboard_mode_ = found_;
  keyboard_mode_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyboard_mode_.c_cc[VMIN] = 1;
  keyboard_mode_.c_cc[VTIME] = 0;
  // Registered before the change, so that no signal can leave it behind.
  actions_ =
      SignalActions(this,
                    {&KeyboardTerminalMode::restore_action, &KeyboardTerminalMode::restore_action,
                     &KeyboardTerminalMode::resume_action},
                    "the keyboard's terminal mode");
  if (!actions_.status().ok()) return;
  if (may_take_terminal(fd_)) apply_keyboard_mode();
}

KeyboardTerminalMode::~KeyboardTerminalMode() {
  if (!is_terminal_) return;
  // Restored before the actions go, so a signal in between finds either
  // the action or the terminal already restored.
  restore_found_mode();
  actions_.reset();
}

void KeyboardTerminalMode::apply_keyboard_mode() {
  applied_ = 1;  // set first: a signal during the change restores it
  if (!set_mode(fd_, keyboard_mode_)) applied_ = 0;
}

void KeyboardTerminalMode::restore_found_mode() {
  if (applied_ == 0) return;
  (void)set_mode_without_stop(fd_, found_);  // nothing better to do at the end
  applied_ = 0;
}

void KeyboardTerminalMode::restore_action(void* self) {
  auto* mode = static_cast<KeyboardTerminalMode*>(self);
  if (mode->applied_ == 0) return;
  // The handler and the stop run it with SIGTTOU blocked already.
  (void)set_mode(mode->fd_, mode->found_);
  mode->applied_ = 0;
}

void KeyboardTerminalMode::resume_action(void* self) {
  auto* mode = static_cast<KeyboardTerminalMode*>(self);
  if (may_take_terminal(mode->fd_)) {
    mode->apply_keyboard_mode();
  } else {
    mode->applied_ = 0;  // the shell owns the terminal now
  }
}

}  // namespace lpt

// The keyboard of this process: the terminal's, wherever the screen is.
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/linux/terminal/system_terminal.h"
#include "platform/linux/terminal/tty_keyboard.h"

namespace lpt {

namespace {

/// No terminal to type on: no key ever comes, and no wait waits.
class NoKeyboard final : public Keyboard {
 public:
  std::string poll_key() override { return ""; }
  std::string wait_key() override { return ""; }
  bool is_interactive() const override { return false; }
  bool input_ended() const override { return true; }
};

/// The controlling terminal, opened for its keys while standard input is
/// something else (a list of names, a pipe). Input counts as redirected.
class ControllingTerminalKeyboard final : public Keyboard {
 public:
  ControllingTerminalKeyboard(int fd, SignalChecks& signals)
      : fd_(fd), keys_(std::in_place, fd, signals) {}
  ~ControllingTerminalKeyboard() override {
    // The keyboard (and its terminal mode) is gone before the descriptor.
    keys_.reset();
    (void)close(fd_);
  }
  ControllingTerminalKeyboard(const ControllingTerminalKeyboard&) = delete;
  ControllingTerminalKeyboard& operator=(const ControllingTerminalKeyboard&) = delete;

  std::string poll_key() override { return keys_->poll_key(); }
  std::string wait_key() override { return keys_->wait_key(); }
  bool is_interactive() const override { return false; }
  bool input_ended() const override { return keys_->input_ended(); }
  const Status& cleanup_status() const { return keys_->cleanup_status(); }

 private:
  const int fd_;
  std::optional<TtyKeyboard> keys_;
};

/// True when standard output is this process's controlling terminal and
/// the process is in its foreground process group: a person at that
/// terminal is the one watching this run.
bool watched_from_controlling_terminal() {
  // tcgetsid fails unless the descriptor is the caller's controlling terminal.
  if (!isatty(STDOUT_FILENO) || tcgetsid(STDOUT_FILENO) < 0) return false;
  return tcgetpgrp(STDOUT_FILENO) == getpgrp();
}

}  // namespace

Result<std::unique_ptr<Keyboard>> make_system_keyboard(SignalChecks& signals) {
  if (isatty(STDIN_FILENO)) {
    auto keyboard = std::make_unique<TtyKeyboard>(STDIN_FILENO, signals);
    if (!keyboard->cleanup_status().ok()) return keyboard->cleanup_status().error();
    return std::unique_ptr<Keyboard>(std::move(keyboard));
  }
  // Standard input is never read unless it is a terminal: a script's list of
  // names or a pipe is not typed by anyone.
  if (!watched_from_controlling_terminal()) return std::unique_ptr<Keyboard>(new NoKeyboard());
  const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  // A terminal that cannot be opened is one nobody can type on either.
  if (fd < 0) return std::unique_ptr<Keyboard>(new NoKeyboard());
  auto keyboard = std::make_unique<ControllingTerminalKeyboard>(fd, signals);
  if (!keyboard->cleanup_status().ok()) return keyboard->cleanup_status().error();
  return std::unique_ptr<Keyboard>(std::move(keyboard));
}

}  // namespace lpt

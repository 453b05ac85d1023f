// The keyboard of this process: standard input.
#include <unistd.h>

#include "platform/linux/system_terminal.h"
#include "platform/linux/tty_keyboard.h"

namespace lpt {

std::unique_ptr<Keyboard> make_system_keyboard(SignalChecks& signals) {
  return std::make_unique<TtyKeyboard>(STDIN_FILENO, signals);
}

}  // namespace lpt

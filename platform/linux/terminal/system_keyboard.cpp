// The keyboard of this process: standard input.
#include <unistd.h>

#include "platform/linux/terminal/system_terminal.h"
#include "platform/linux/terminal/tty_keyboard.h"

namespace lpt {

Result<std::unique_ptr<Keyboard>> make_system_keyboard(SignalChecks& signals) {
  auto keyboard = std::make_unique<TtyKeyboard>(STDIN_FILENO, signals);
  if (!keyboard->cleanup_status().ok()) return keyboard->cleanup_status().error();
  return std::unique_ptr<Keyboard>(std::move(keyboard));
}

}  // namespace lpt

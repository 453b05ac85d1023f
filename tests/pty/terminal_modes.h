#pragma once
// A terminal's settings (termios) as a value that tests compare and print.

#include <termios.h>

#include <ostream>
#include <string>

namespace lpt::pty {

struct TerminalModes {
  struct termios settings {};

  /// The settings of the terminal on `fd`. On a pseudo-terminal's master
  /// this gives the slave's settings (Linux). Throws std::system_error.
  static TerminalModes of(int fd);

  bool canonical() const { return (settings.c_lflag & ICANON) != 0; }
  bool echoes() const { return (settings.c_lflag & ECHO) != 0; }
  bool signals_enabled() const { return (settings.c_lflag & ISIG) != 0; }

  /// Equal flags (input, output, control, local), control characters and
  /// speeds.
  bool operator==(const TerminalModes& other) const;
  /// Flag words, then each control character, e.g. "lflag=8a3b ... VMIN=1".
  std::string describe() const;
};

/// What differs between `before` and `after`, one item per field; "" when
/// nothing does.
std::string describe_differences(const TerminalModes& before, const TerminalModes& after);

void PrintTo(const TerminalModes& modes, std::ostream* out);

}  // namespace lpt::pty

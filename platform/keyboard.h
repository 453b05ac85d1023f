#pragma once
// Keys typed by the operator, taken one at a time in the order typed.

#include <string>

namespace lpt {

/// The one-character text of the ESC key.
inline const std::string kEscKey(1, '\x1b');

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  /// Never waits. Takes at most one waiting key: "" when none waits, one
  /// character for an ordinary key (ESC is "\x1b"), two characters for an
  /// extended key (code 0, then the PC scan code).
  virtual std::string poll_key() = 0;
  /// Waits until a key comes and takes it. Returns "" only when no key can
  /// ever come (input at its end).
  virtual std::string wait_key() = 0;
  /// True when standard input is the terminal the keys come from (input not
  /// redirected).
  virtual bool is_interactive() const = 0;
  /// True once no key waits and none can ever come (input at its end): from
  /// then on poll_key and wait_key give only "".
  virtual bool input_ended() const = 0;
};

}  // namespace lpt

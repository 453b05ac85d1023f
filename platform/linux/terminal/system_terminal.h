#pragma once
// The console and keyboard of this process: standard output, and the
// terminal's keys, whether the streams are terminals or redirected.

#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/signal_checks.h"

namespace lpt {

/// `text` (a message naming a path or a setting) as the screen would show
/// it, by the user's locale: every control byte becomes a visible glyph (or
/// '?'), so that a name written to standard error cannot move the cursor,
/// change colours or retitle the terminal.
std::string as_shown_on_screen(std::string_view text);

/// The console on standard output. On a terminal with cursor addressing
/// (terminfo) it drives the screen; otherwise it writes the text with CR LF
/// line ends. Restores the terminal's output modes when destroyed, before a
/// stop and at the last resort of a signal. A write blocked until a signal
/// came is a check point of `signals` (not owned, must outlive the console).
/// Fails only when the console's clean-up could not be registered.
Result<std::unique_ptr<Console>> make_system_console(SignalChecks& signals);

/// The keyboard of the terminal: standard input when it is a terminal;
/// otherwise the controlling terminal (/dev/tty) when standard output is
/// that terminal and the process is in its foreground process group (input
/// counts as redirected then: is_interactive() is false); otherwise none, and
/// every wait for a key ends at once. A standard input that is not a
/// terminal is never read. The terminal is put in non-canonical, no-echo
/// mode (keys typed before are kept) and restored when destroyed, before a
/// stop and at the last resort of a signal. Every wait for a key is a check
/// point of `signals` (not owned, must outlive the keyboard). Fails only
/// when the keyboard's clean-up could not be registered.
Result<std::unique_ptr<Keyboard>> make_system_keyboard(SignalChecks& signals);

}  // namespace lpt

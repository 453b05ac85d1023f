#pragma once
// The console and keyboard of this process: standard output and standard
// input, whether terminals or redirected.

#include <memory>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/signal_checks.h"

namespace lpt {

/// The console on standard output. On a terminal with cursor addressing
/// (terminfo) it drives the screen; otherwise it writes the text with CR LF
/// line ends. Restores the terminal's output modes when destroyed, before a
/// stop and at the last resort of a signal. A write blocked until a signal
/// came is a check point of `signals` (not owned, must outlive the console).
/// Fails only when the console's clean-up could not be registered.
Result<std::unique_ptr<Console>> make_system_console(SignalChecks& signals);

/// The keyboard on standard input. A terminal is put in non-canonical,
/// no-echo mode (keys typed before are kept) and restored when destroyed,
/// before a stop and at the last resort of a signal. Every wait for a key is
/// a check point of `signals` (not owned, must outlive the keyboard).
/// Fails only when the keyboard's clean-up could not be registered.
Result<std::unique_ptr<Keyboard>> make_system_keyboard(SignalChecks& signals);

}  // namespace lpt

#pragma once
// The console and keyboard of this process: standard output and standard
// input, whether terminals or redirected.

#include <memory>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace lpt {

/// The console on standard output. On a terminal with cursor addressing
/// (terminfo) it drives the screen; otherwise it writes the text with CR LF
/// line ends. Restores the terminal's output modes when destroyed and when a
/// signal ends the run.
std::unique_ptr<Console> make_system_console();

/// The keyboard on standard input. A terminal is put in non-canonical,
/// no-echo mode (keys typed before are kept) and restored when destroyed and
/// when a signal ends the run.
std::unique_ptr<Keyboard> make_system_keyboard();

}  // namespace lpt

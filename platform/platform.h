#pragma once
// The services a run uses, passed in as one bundle. Nothing here is global:
// the program wires the real services, tests wire fakes.

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/port.h"
#include "platform/signal_checks.h"
#include "platform/termination.h"

namespace lpt {

struct Platform {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  Files& files;
  Port& port;
  Termination& termination;
  ErrorReport& errors;
  /// The check points' look at signals (see signal_checks.h).
  SignalChecks& signals;
  /// What command_tail() gives: the same text at every call.
  std::string command_tail;
};

}  // namespace lpt

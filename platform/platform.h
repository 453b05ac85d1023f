#pragma once
// The services a run uses, passed in as one bundle. Nothing here is global:
// the program wires the real services, tests wire fakes. The port is not
// among them: only the link drives it (link/link_port.h).

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/signal_checks.h"

namespace lpt {

struct Platform {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  Files& files;
  /// The check points' look at signals (see signal_checks.h).
  SignalChecks& signals;
};

}  // namespace lpt

#pragma once
// The error report on a fake console and keyboard: for tests of what a
// failure shows, outside a whole run's Rig.

#include "fakes/fake_console.h"
#include "fakes/fake_keyboard.h"
#include "fakes/memory_files.h"
#include "upload/termination.h"

namespace lpt::testing {

struct ReportingFakes {
  FakeConsole console;
  FakeKeyboard keyboard;
  MemoryFiles files;
  Termination termination{files};
  ErrorReport errors{console, keyboard, termination};
};

}  // namespace lpt::testing

#pragma once
// A whole run's services made of fakes, around a port the test chooses.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/fake_clock.h"
#include "fakes/fake_console.h"
#include "fakes/fake_keyboard.h"
#include "fakes/fake_signal_checks.h"
#include "fakes/memory_files.h"
#include "link/delay.h"
#include "link/exchange.h"
#include "platform/platform.h"

namespace lpt::testing {

struct Rig {
  /// `port` is not owned. The clock ends the calibration at once, so
  /// ips_count is 0 and every delay unit is one step.
  explicit Rig(Port& port, std::string command_tail = "")
      : platform{console, keyboard, clock,
                 files,   port,     termination,
                 errors,  signals,  std::move(command_tail)},
        link(port, delay) {}

  /// Runs `body` until the run ends; gives the status it ended with.
  ExitStatus run(const std::function<void()>& body) {
    try {
      body();
    } catch (const RunEnded& ended) {
      return ended.status;
    }
    ADD_FAILURE() << "the run did not end";
    return ExitStatus::PlatformFailure;
  }

  FakeConsole console;
  FakeKeyboard keyboard;
  FakeClock clock;
  MemoryFiles files;
  Termination termination{files};
  ErrorReport errors{console, keyboard, termination};
  /// Checked once per delay unit and after the calibration and each
  /// attempt pause; fires only when a test says so.
  FakeSignalChecks signals{termination};
  Platform platform;
  DelayUnit delay{signals};
  Link link;
};

}  // namespace lpt::testing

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
#include "link/link_port.h"
#include "platform/platform.h"
#include "upload/termination.h"
#include "upload/upload_run.h"

namespace lpt::testing {

/// The status a run ended with, as the upload's statuses name them (128 + N
/// for a signal N).
inline ExitStatus status_of(const RunEnded& ended) { return static_cast<ExitStatus>(ended.status); }
inline ExitStatus signal_status(int signal_number) {
  return static_cast<ExitStatus>(signal_exit_status(signal_number));
}

struct Rig {
  /// `port` is not owned. The clock ends the calibration at once, so
  /// ips_count is 0 and every delay unit is one step.
  explicit Rig(Port& port, std::string command_tail = "")
      : link_port(port, errors),
        link(link_port, delay),
        run_context{platform, link, delay, termination, errors, std::move(command_tail)} {}

  /// Runs `body` until the run ends; gives the status it ended with.
  ExitStatus run(const std::function<void()>& body) {
    try {
      body();
    } catch (const RunEnded& ended) {
      return status_of(ended);
    }
    ADD_FAILURE() << "the run did not end";
    return ExitStatus::PlatformFailure;
  }

  FakeConsole console;
  FakeKeyboard keyboard;
  FakeClock clock;
  /// 1 ms a reading: a unit measured over its first 16 units comes out as
  /// 62500 ns.
  SteppingMonotonicClock monotonic;
  MemoryFiles files;
  /// Checked once per delay unit and after the calibration and each
  /// attempt pause; fires only when a test says so.
  FakeSignalChecks signals;
  Platform platform{console, keyboard, clock, files, signals};
  Termination termination{files};
  ErrorReport errors{console, keyboard, termination};
  DelayUnit delay{signals, monotonic};
  LinkPort link_port;
  Link link;
  UploadRun run_context;
};

}  // namespace lpt::testing

#pragma once
// The link alone over a FakePort: for tests of exchanges and pulses.

#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_clock.h"
#include "fakes/fake_port.h"
#include "fakes/fake_signal_checks.h"
#include "link/delay.h"
#include "link/exchange.h"
#include "link/link_port.h"
#include "platform/run_end.h"

namespace lpt::testing {

/// Keeps the failure it was handed and ends the run with status 5.
class RecordedFailures final : public FailureReport {
 public:
  std::optional<PlatformError> failure;

 private:
  [[noreturn]] void show_and_end(const PlatformError& error) override {
    failure = error;
    throw RunEnded{5};
  }
};

struct LinkRig {
  FakePort port;
  RecordedFailures failures;
  FakeSignalChecks signals;
  SteppingMonotonicClock monotonic;
  DelayUnit delay{signals, monotonic};
  LinkPort link_port{port, failures};
  Link link{link_port, delay};
};

}  // namespace lpt::testing

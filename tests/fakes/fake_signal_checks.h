#pragma once
// Signal checks that count the check points and make a chosen one end the
// run, as a terminating signal recorded just before it would.

#include <cstdint>

#include "platform/run_end.h"
#include "platform/signal_checks.h"

namespace lpt::testing {

class FakeSignalChecks final : public SignalChecks {
 public:
  /// Check number `check` (counted from 1 over the whole run) ends the run
  /// with 128 + `signal_number`; 0 never.
  void fire_at(std::int64_t check, int signal_number) {
    fire_at_ = check;
    signal_number_ = signal_number;
  }

  void check_signals() override {
    ++checks;
    if (checks == fire_at_) throw RunEnded{signal_exit_status(signal_number_)};
  }
  bool signal_recorded() const override { return fire_at_ != 0 && checks + 1 == fire_at_; }

  /// Check points passed so far, the firing one included.
  std::int64_t checks = 0;

 private:
  std::int64_t fire_at_ = 0;
  int signal_number_ = 0;
};

}  // namespace lpt::testing

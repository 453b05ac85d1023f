#pragma once
// Signal checks that count the check points and make a chosen one end the
// run, as a terminating signal recorded just before it would, or take a stop
// asked for at a chosen one, as Ctrl+Z recorded just before it would.

#include <cstdint>
#include <functional>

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

  /// A stop is asked for just before check number `check`; it is taken at
  /// the first check point from there on that may stop (check_signals()),
  /// which calls `on_stop` with its number. 0 never.
  void stop_at(std::int64_t check, std::function<void(std::int64_t)> on_stop) {
    stop_at_ = check;
    on_stop_ = std::move(on_stop);
  }

  void check_signals() override {
    check_ending_signals();
    if (stop_at_ != 0 && checks >= stop_at_) {
      stop_at_ = 0;
      ++stops_taken;
      if (on_stop_) on_stop_(checks);
    }
  }
  void check_ending_signals() override {
    ++checks;
    if (checks == fire_at_) throw RunEnded{signal_exit_status(signal_number_)};
  }
  bool signal_recorded() const override {
    return (fire_at_ != 0 && checks + 1 == fire_at_) || (stop_at_ != 0 && checks + 1 >= stop_at_);
  }

  /// Check points passed so far, the firing one included, whether they may
  /// stop or not.
  std::int64_t checks = 0;
  /// Stops taken (at most one for each stop_at()).
  int stops_taken = 0;

 private:
  std::int64_t fire_at_ = 0;
  int signal_number_ = 0;
  std::int64_t stop_at_ = 0;
  std::function<void(std::int64_t)> on_stop_;
};

}  // namespace lpt::testing

#pragma once
// The link's only timing: a busy-wait whose step count is sized once per run
// against the clock.

#include <cstdint>

#include "platform/clock.h"
#include "platform/signal_checks.h"

namespace lpt {

class DelayUnit {
 public:
  /// `signals` is checked once per delay unit and after the calibration
  /// window; `monotonic` times runs of units. Neither is owned; both must
  /// outlive this.
  DelayUnit(SignalChecks& signals, MonotonicClock& monotonic)
      : signals_(&signals), monotonic_(&monotonic) {}
  /// Without signal checks or a clock to time units by: for benchmarks and
  /// tests of the timing alone.
  DelayUnit() = default;

  /// Polls `clock` until 0.2 s of clock time have passed and adds the
  /// number of polls to ips_count; returns ips_count. A window that spans
  /// midnight still ends after 0.2 s (the wrapped reading counts as the next
  /// day). The signals are checked once, after the window: this call can end
  /// the run (RunEnded).
  std::int32_t calibrate_delay(Clock& clock);

  /// A signal check, then one busy-wait of steps_for(ips_count()) steps of a
  /// single-precision counter the compiler must keep. The check can end the
  /// run (RunEnded), leaving the unit unspent.
  void delay_unit();

  /// The signal check of a delay unit without its wait, for the places that
  /// hand the waiting to someone else (an adapter that plays a whole
  /// exchange). Can end the run (RunEnded).
  void check_point();

  /// How long one delay unit lasts, in nanoseconds, as last measured; the
  /// first call without a measurement times a short run of units itself
  /// (about a millisecond of them). 0 without a clock.
  std::int64_t unit_ns();
  /// Spends `count` delay units in a row, timing them: the measurement
  /// unit_ns() gives from then on. Can end the run (RunEnded) at any unit.
  void timed_units(std::int64_t count);

  /// Delay units spent so far by this object (a count for tests and
  /// benchmarks; it does not shape the wait).
  std::uint64_t units_spent() const { return units_spent_; }

  /// Clock polls counted by the calibration (0 before it).
  std::int32_t ips_count() const { return ips_count_; }
  /// Sets the count directly, as a calibration would have (benchmarks, tests).
  void set_ips_count(std::int32_t count) { ips_count_ = count; }

  /// The limit of a delay unit: ips_count / 1500 in double precision, stored
  /// to single precision (the rounding decides the step count, hence float).
  static float limit_for(std::int32_t ips_count);
  /// Loop steps of one delay unit: floor(limit) + 1, 0 for a negative limit.
  static std::int64_t steps_for(std::int32_t ips_count);
  /// The count line's number: ips_count x 7 as a wrapping 32-bit product.
  static std::int32_t displayed_count(std::int32_t ips_count);

 private:
  SignalChecks* signals_ = nullptr;
  MonotonicClock* monotonic_ = nullptr;
  std::int32_t ips_count_ = 0;
  std::uint64_t units_spent_ = 0;
  std::int64_t unit_ns_ = 0;
};

}  // namespace lpt

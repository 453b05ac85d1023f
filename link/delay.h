#pragma once
// The link's only timing: a busy-wait whose step count is sized once per run
// against the clock.

#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signal_checks.h"

namespace lpt {

class DelayUnit {
 public:
  /// `signals` (not owned, must outlive this) is checked once per delay
  /// unit and after the calibration window.
  explicit DelayUnit(SignalChecks& signals) : signals_(&signals) {}
  /// Without signal checks: for benchmarks and tests of the timing alone.
  DelayUnit() = default;

  /// Polls the clock until 0.2 s of clock time have passed, adds the number
  /// of polls to ips_count, then writes the count line
  /// " ■ Bogus IPS count: <7 x ips_count>K" at the cursor. A window that
  /// spans midnight still ends after 0.2 s (the wrapped reading counts as
  /// the next day). The signals are checked once, after the window.
  void calibrate_delay(Clock& clock, Console& console);

  /// A signal check, then one busy-wait of steps_for(ips_count()) steps of a
  /// single-precision counter the compiler must keep. A check that ends the
  /// run (RunEnded) leaves the unit unspent.
  void delay_unit() const;

  /// Delay units spent so far by this object (a count for tests and
  /// benchmarks; it does not shape the wait).
  std::uint64_t units_spent() const { return units_spent_; }

  /// Clock polls counted by the calibration (0 before it).
  std::int32_t ips_count() const { return ips_count_; }
  /// Sets the count directly, as a calibration would have (benchmarks, tests).
  void set_ips_count(std::int32_t count) { ips_count_ = count; }

  /// The limit of a delay unit: ips_count / 1500 in double precision, stored
  /// to single precision.
  static float limit_for(std::int32_t ips_count);
  /// Loop steps of one delay unit: floor(limit) + 1, 0 for a negative limit.
  static std::int64_t steps_for(std::int32_t ips_count);
  /// The count line's number: ips_count x 7 as a wrapping 32-bit product.
  static std::int32_t displayed_count(std::int32_t ips_count);

 private:
  SignalChecks* signals_ = nullptr;
  std::int32_t ips_count_ = 0;
  mutable std::uint64_t units_spent_ = 0;
};

}  // namespace lpt

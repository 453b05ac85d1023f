#pragma once
// The link's only timing: a busy-wait whose step count is sized once per run
// against the clock.

#include <cstdint>

#include "platform/clock.h"
#include "platform/signal_checks.h"

namespace lpt {

/// What the calibration found out besides its count.
struct Calibration {
  /// The clock polls counted in the window.
  std::int32_t polls = 0;
  /// The window's length and how long the program ran in it, nanoseconds
  /// (0 when not measured).
  std::int64_t window_ns = 0;
  std::int64_t ran_ns = 0;
  /// The program ran clearly less than the window (another process had
  /// the processor), so ips_count is polls scaled by window / ran (less
  /// the time away, in a window still paused after its measurements again).
  bool scaled = false;
  /// How long in the window the program was neither running nor waiting
  /// for a processor (stopped, suspended), nanoseconds, and whether it was
  /// continued after a stop meanwhile.
  std::int64_t away_ns = 0;
  bool continued = false;
  /// Windows measured: 1, or up to 1 + kPauseRetries when paused ones were
  /// measured again; `paused`: the last one was paused all the same.
  int windows = 0;
  bool paused = false;
  /// One clock poll, nanoseconds (0 when not measured).
  std::int64_t poll_ns = 0;
  /// A clock poll costs far more than a clock that the kernel lets programs
  /// read without a system call (a slow clock source): the units, sized in
  /// polls, come out short.
  bool slow_clock = false;
};

/// Whether a delay unit's check point may stop the run (Ctrl+Z): not while
/// the clock is high, where giving the lines back and driving them again
/// would add a clock edge.
enum class Stops { taken, held };

class DelayUnit {
 public:
  /// A poll slower than this is a slow clock (a vDSO read takes 20 to 60).
  static constexpr std::int64_t kSlowPollNs = 200;
  /// The unit a slow clock's warning advises (LPTSEND_UNIT=10us), in
  /// nanoseconds: about what an ordinary machine's calibration gives.
  static constexpr std::int64_t kAdvisedUnitNs = 10'000;
  /// Running less than this share of the calibration window means the
  /// processor was shared (alone it is 0.99 or more).
  static constexpr double kRanEnough = 0.9;
  /// A window the program spent more than this share of away (stopped, or
  /// neither running nor runnable), or in which it was continued after a
  /// stop, is measured again, at most kPauseRetries times.
  static constexpr double kAwayTooLong = 0.1;
  static constexpr int kPauseRetries = 3;

  /// `signals` is checked once per delay unit and after the calibration
  /// window; `monotonic` times runs of units; `running` (may be null) tells
  /// the calibration how long it ran. None is owned; all must outlive this.
  DelayUnit(SignalChecks& signals, MonotonicClock& monotonic, RunningTime* running = nullptr)
      : signals_(&signals), monotonic_(&monotonic), running_(running) {}
  /// Without signal checks or a clock to time units by: for benchmarks and
  /// tests of the timing alone.
  DelayUnit() = default;

  /// Polls `clock` until 0.2 s of clock time have passed and adds the
  /// number of polls to ips_count; returns ips_count. A window that spans
  /// midnight still ends after 0.2 s (the wrapped reading counts as the next
  /// day). With a RunningTime, a window in which the program ran less than
  /// kRanEnough of the time counts what it would have counted running
  /// throughout: the polls scaled by window / ran (calibration() says so).
  /// A window in which the program was stopped or away for more than
  /// kAwayTooLong of it is measured again instead (its polls dropped), at
  /// most kPauseRetries times; the last is kept, its time away left out of
  /// the scaling. The signals are checked after each window: this call can
  /// end the run (RunEnded).
  std::int32_t calibrate_delay(Clock& clock);
  /// What the last calibration found out.
  const Calibration& calibration() const { return calibration_; }

  /// From now on each delay unit is a wait on the monotonic clock until
  /// `unit_ns` nanoseconds have passed (never less), instead of the steps;
  /// the calibration and its count stay. 0 goes back to the steps.
  void set_fixed_length(std::int64_t unit_ns) { fixed_ns_ = unit_ns; }
  std::int64_t fixed_length() const { return fixed_ns_; }

  /// A signal check, then one busy-wait: run_steps(ips_count() / 1500),
  /// or, with a fixed length, polls of the monotonic clock until it has
  /// passed. The check can end the run (RunEnded), leaving the unit unspent;
  /// with Stops::held it never stops the run (a stop asked for waits for a
  /// later check).
  void delay_unit(Stops stops = Stops::taken);

  /// The pause of a handshake attempt: attempt_pause(ips_count()), its
  /// steps counted in pause_steps_spent(). No check point.
  void spend_attempt_pause();

  /// The signal check of a delay unit without its wait, for the places that
  /// hand the waiting to someone else (an adapter that plays a whole
  /// exchange). Can end the run (RunEnded).
  void check_point();

  /// How long one delay unit lasts, in nanoseconds, as last measured; the
  /// first call without a measurement times a short run of units itself
  /// (about a millisecond of them), each a check point: that call can end
  /// the run (RunEnded). 0 without a clock.
  std::int64_t unit_ns();
  /// Spends `count` delay units in a row, timing them: the measurement
  /// unit_ns() gives from then on. Can end the run (RunEnded) at any unit.
  void timed_units(std::int64_t count);

  /// Delay units spent so far by this object, the loop steps they ran (none
  /// for a fixed length) and the steps of the attempt pauses: counts for
  /// tests and benchmarks, which do not shape the wait.
  std::uint64_t units_spent() const { return units_spent_; }
  std::uint64_t steps_spent() const { return steps_spent_; }
  std::uint64_t pause_steps_spent() const { return pause_steps_spent_; }

  /// Clock polls counted by the calibration (0 before it).
  std::int32_t ips_count() const { return ips_count_; }
  /// Sets the count directly, as a calibration would have (benchmarks, tests).
  void set_ips_count(std::int32_t count) { ips_count_ = count; }

  /// The limit of a delay unit: ips_count / 1500 in double precision, stored
  /// to single precision (the rounding decides the step count, hence float).
  static float limit_for(std::int32_t ips_count);
  /// The busy loop of a delay unit: a volatile single-precision counter from
  /// 0, one step of +1 while it is at most `limit`; returns the steps run
  /// (floor(limit) + 1, none for a negative limit). Exact below 2^24.
  static std::int64_t run_steps(float limit);
  /// The count line's number: ips_count x 7 as a wrapping 32-bit product.
  static std::int32_t displayed_count(std::int32_t ips_count);
  /// Whether that product wrapped: the line shows another number.
  static bool count_wraps(std::int32_t ips_count);

 private:
  /// Spends `count` delay units; how long they took on the monotonic clock
  /// (0 without one). Can end the run (RunEnded) at any unit.
  std::int64_t spend_units(std::int64_t count);
  /// One window of calibrate_delay: its polls counted, and what `running`
  /// saw of it.
  Calibration measure_window(Clock& clock);
  /// ips_count as `calibration` gives it: the polls, scaled when the
  /// program ran too little of the window (less its time away).
  static std::int32_t corrected_count(const Calibration& calibration);

  SignalChecks* signals_ = nullptr;
  MonotonicClock* monotonic_ = nullptr;
  RunningTime* running_ = nullptr;
  Calibration calibration_;
  std::int64_t fixed_ns_ = 0;
  std::int32_t ips_count_ = 0;
  std::uint64_t units_spent_ = 0;
  std::uint64_t steps_spent_ = 0;
  std::uint64_t pause_steps_spent_ = 0;
  std::int64_t unit_ns_ = 0;
};

/// The pause of each handshake attempt: a double-precision counter run from
/// 0 while it is at most ips_count x 2 (a wrapping 32-bit product):
/// 2 x ips_count + 1 steps. Returns the steps taken.
std::int64_t attempt_pause(std::int32_t ips_count);

}  // namespace lpt

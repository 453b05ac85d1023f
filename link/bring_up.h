#pragma once
// Bring-up: the port's initialisation, the calibration and the handshake.
// The link draws nothing: it tells its caller each step (BringUpSteps),
// and the caller shows it and decides on ESC.

#include <cstdint>

#include "link/delay.h"
#include "link/exchange.h"
#include "platform/clock.h"

namespace lpt {

/// What the calibration has to show: the count, and the lines that may
/// stand under it, in this order.
struct CalibrationShown {
  std::int32_t ips_count = 0;
  /// A unit of a length the user set: that length and the unit as timed,
  /// nanoseconds; 0 otherwise.
  std::int64_t set_unit_ns = 0;
  std::int64_t set_unit_timed_ns = 0;
  /// When a slow clock made the delay unit short (the units follow the
  /// steps, not a set length): one clock poll and one delay unit as
  /// measured, nanoseconds; 0 otherwise.
  std::int64_t slow_poll_ns = 0;
  std::int64_t short_unit_ns = 0;
  /// When the count line's number wrapped (DelayUnit::count_wraps): the
  /// delay unit as timed, nanoseconds; 0 otherwise.
  std::int64_t wrapped_unit_ns = 0;
};

/// What the bring-up tells its caller, in this order: starting,
/// calibrating, calibrated, handshaking, then for each attempt
/// attempt_starting and (after its pause) abort_wanted. Any of them may end
/// the run (RunEnded); the bring-up then ends with it.
class BringUpSteps {
 public:
  virtual ~BringUpSteps() = default;
  /// Before the port's first write.
  virtual void starting() = 0;
  /// After the port's initialisation, before the calibration.
  virtual void calibrating() = 0;
  /// The calibration is done: ips_count, and what else to say of it.
  virtual void calibrated(const CalibrationShown& calibration) = 0;
  /// Before the first attempt.
  virtual void handshaking() = 0;
  /// Attempt `number` (1 to 8) begins, before its lone pulse.
  virtual void attempt_starting(int number) = 0;
  /// After the attempt's pause, before its exchange: true stops the
  /// bring-up there (Aborted), with nothing more sent.
  virtual bool abort_wanted() = 0;
};

enum class BringUpOutcome {
  Linked,      // an attempt's exchange was answered 0x80
  Unanswered,  // eight attempts, none answered 0x80
  Aborted,     // abort_wanted() said so
};

/// Writes 8 to the data lines, calibrates `delay` against `clock`, then
/// repeats handshake attempts (a lone pulse, the attempt pause, a signal
/// check, the abort question, an exchange of 0xA0) until the device answers
/// 0x80, at most eight times. Tells `steps` each step as it goes. Ends the
/// run (RunEnded) when the port fails or a signal check ends it.
BringUpOutcome bring_up_link(Link& link, DelayUnit& delay, Clock& clock, BringUpSteps& steps);

/// The attempt pause in delay units, for a device in simulated time: its
/// 2 x ips_count + 1 steps over the steps of one unit (about 3000 whatever
/// the count), rounded to the nearest unit.
std::int64_t attempt_pause_units(std::int32_t ips_count);

}  // namespace lpt

#pragma once
// Where a run looks at the signals that came while it worked.
//
// The signal handlers only record what came; the run acts on it at its check
// points, in ordinary code: once per delay unit (between units, never inside
// one), after the calibration window and after each attempt pause, in every
// wait for a key and in a write to the terminal that a signal interrupted.
// A unit spent with the clock high has a check point that may end the run
// but never stops it: the stop waits for the next unit with the clock low,
// so that the lines are given back and driven again with the clock low.

namespace lpt {

class SignalChecks {
 public:
  virtual ~SignalChecks() = default;

  /// A check point. With nothing recorded it returns at once (a few loads).
  /// A stop request (Ctrl+Z) stops the process here, with the terminal's
  /// modes and the port given back for the time of the stop and taken again
  /// when it continues; then it returns. A terminating signal N ends the run
  /// here: it throws RunEnded with status 128 + N (run_end.h), so that the
  /// run's destructors clean up as for any other end.
  virtual void check_signals() = 0;

  /// A check point where the process must not stop (the clock is high): a
  /// terminating signal ends the run as check_signals() does; a stop
  /// request or a continue stays recorded for the next check_signals().
  virtual void check_ending_signals() = 0;

  /// True when check_signals() would act now. For a wait that must not
  /// start once a signal has come (checked with the signals held back, then
  /// waited for with them let through in one step).
  virtual bool signal_recorded() const = 0;
};

}  // namespace lpt

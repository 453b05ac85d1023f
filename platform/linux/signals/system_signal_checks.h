#pragma once
// The check points' view of this process's signal handlers (emergency.h).

#include "platform/signal_checks.h"

namespace lpt {

/// Acts on what the handlers recorded. A terminating signal N ends the run
/// once (RunEnded with 128 + N); after that, and while an exception is
/// already on its way out, a check only handles stops.
/// install_signal_handlers() must have run for anything to be recorded.
class SystemSignalChecks final : public SignalChecks {
 public:
  void check_signals() override;
  void check_ending_signals() override;
  bool signal_recorded() const override;

 private:
  /// A terminating signal is recorded and this has not yet ended the run.
  bool ending_waiting() const;

  bool ended_ = false;
};

/// The status a run ends with: `status`, unless a terminating signal N was
/// recorded meanwhile (even after the run's own end, while it cleaned up):
/// then 128 + N.
int exit_status_after(int status);

}  // namespace lpt

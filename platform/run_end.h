#pragma once
// How a run ends.
//
// Whatever decides that a run is over throws RunEnded: the upload's own
// ends (Termination::end_program, upload/), the failure report after a
// platform operation failed (FailureReport), and the signal checks for a
// terminating signal (128 + N). Whoever started the run (program/) catches
// it; on the way out the destructors put the terminal back and give the
// port back, lines low. HACKING.md lists every place a run can end.

#include <cstdlib>

#include "platform/error.h"

namespace lpt {

struct RunEnded {
  /// The process's exit status.
  int status;
};

/// The exit status of a run ended by signal `signal_number`.
constexpr int signal_exit_status(int signal_number) { return 128 + signal_number; }

/// Where a platform operation's failure goes when nothing is armed to catch
/// it: the failure is shown, and the run ends.
class FailureReport {
 public:
  virtual ~FailureReport() = default;
  /// Shows `error` and ends the run (RunEnded). Never returns.
  [[noreturn]] void report(const PlatformError& error) {
    show_and_end(error);
    std::abort();  // show_and_end broke its contract
  }

 protected:
  /// Shows `error` and throws RunEnded.
  [[noreturn]] virtual void show_and_end(const PlatformError& error) = 0;
};

}  // namespace lpt

#include "platform/linux/signals/system_signal_checks.h"

#include <exception>

#include "platform/linux/signals/emergency.h"
#include "platform/run_end.h"

namespace lpt {

void SystemSignalChecks::check_signals() {
  check_ending_signals();
  if (stop_or_continue_recorded()) act_on_stop_and_continue();
}

void SystemSignalChecks::check_ending_signals() {
  if (ending_waiting()) {
    ended_ = true;
    throw RunEnded{signal_exit_status(recorded_ending_signal())};
  }
}

bool SystemSignalChecks::signal_recorded() const {
  return ending_waiting() || stop_or_continue_recorded();
}

bool SystemSignalChecks::ending_waiting() const {
  // Thrown once, and never across an exception already on its way out.
  return recorded_ending_signal() != 0 && !ended_ && std::uncaught_exceptions() == 0;
}

int exit_status_after(int status) {
  const int ending = recorded_ending_signal();
  return ending != 0 ? signal_exit_status(ending) : status;
}

}  // namespace lpt

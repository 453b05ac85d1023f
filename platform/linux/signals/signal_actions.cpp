#include "platform/linux/signals/signal_actions.h"

#include <utility>

namespace lpt {

SignalActions::SignalActions(void* context, const Set& actions, const std::string& what) {
  bool full = false;
  const auto add = [&](EmergencyAction action, int (*add_to)(EmergencyAction, void*), int& handle) {
    if (action == nullptr || full) return;
    handle = add_to(action, context);
    full = handle < 0;
  };
  add(actions.emergency, register_emergency_action, emergency_);
  add(actions.stop, register_stop_action, stop_);
  add(actions.resume, register_resume_action, resume_);
  if (full) {
    reset();
    status_ = PlatformError{ErrorCode::DeviceIoError,
                            "preparing " + what +
                                " for signals: the table of clean-up actions is full (a fault of "
                                "the program; please report it)"};
  }
}

SignalActions::SignalActions(SignalActions&& other) noexcept
    : emergency_(std::exchange(other.emergency_, -1)),
      stop_(std::exchange(other.stop_, -1)),
      resume_(std::exchange(other.resume_, -1)),
      status_(std::move(other.status_)) {}

SignalActions& SignalActions::operator=(SignalActions&& other) noexcept {
  if (this != &other) {
    reset();
    emergency_ = std::exchange(other.emergency_, -1);
    stop_ = std::exchange(other.stop_, -1);
    resume_ = std::exchange(other.resume_, -1);
    status_ = std::move(other.status_);
  }
  return *this;
}

void SignalActions::reset() {
  // The resume action goes first: it is the one that may write again.
  unregister_resume_action(std::exchange(resume_, -1));
  unregister_stop_action(std::exchange(stop_, -1));
  unregister_emergency_action(std::exchange(emergency_, -1));
}

}  // namespace lpt

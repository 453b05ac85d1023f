#pragma once
// One object's part in the signal-time clean-up (emergency.h), registered
// for as long as the object wants it.

#include <string>

#include "platform/error.h"
#include "platform/linux/signals/emergency.h"

namespace lpt {

/// Owns the registration of up to three actions on one context: the
/// emergency action (the last resort of a run ended by a signal), the stop
/// action (before Ctrl+Z stops the process) and the resume action (when it
/// goes on). Each may be null. The registration ends when this is
/// destroyed, reset or moved from. The actions follow emergency.h's rules
/// (async-signal-safe, on prepared state).
class SignalActions {
 public:
  struct Set {
    EmergencyAction emergency = nullptr;
    EmergencyAction stop = nullptr;
    EmergencyAction resume = nullptr;
  };

  /// Registers nothing.
  SignalActions() = default;
  /// Registers `actions` on `context`. When a table is full nothing stays
  /// registered and status() says so, naming `what` ("the terminal
  /// console"): the owner must then not go on.
  SignalActions(void* context, const Set& actions, const std::string& what);
  ~SignalActions() { reset(); }
  SignalActions(SignalActions&& other) noexcept;
  SignalActions& operator=(SignalActions&& other) noexcept;
  SignalActions(const SignalActions&) = delete;
  SignalActions& operator=(const SignalActions&) = delete;

  /// Empty when every action asked for is registered.
  const Status& status() const { return status_; }
  /// Ends the registration now (the actions run no more).
  void reset();

 private:
  int emergency_ = -1;
  int stop_ = -1;
  int resume_ = -1;
  Status status_;
};

}  // namespace lpt

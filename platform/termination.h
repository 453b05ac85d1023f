#pragma once
// How a run ends: end_program and the platform's error report.

#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace lpt {

/// One exit status per way a run ends; a signal N ends it with 128 + N.
enum class ExitStatus : int {
  Completed = 0,           // the transfer's completed exit
  CommunicationError = 1,  // a wrong reply during the transfer
  LinkFailed = 2,          // no handshake in eight attempts
  OpenFailed = 3,          // the named file failed the open check
  Aborted = 4,             // ESC at the bring-up or during the transfer
  PlatformFailure = 5,     // the platform's error report
};

/// The status of a run ended by signal `signal_number`: 128 + N.
constexpr ExitStatus signal_status(int signal_number) {
  return static_cast<ExitStatus>(128 + signal_number);
}

/// Thrown by end_program; whoever started the run catches it, lets the
/// destructors restore the terminal and release the port, and exits with
/// `status`. Tests catch it to observe how a run ended.
struct RunEnded {
  ExitStatus status;
};

class Termination {
 public:
  explicit Termination(Files& files) : files_(files) {}
  /// Closes every open file and ends the run with `status`. Never returns.
  [[noreturn]] void end_program(ExitStatus status);

 private:
  Files& files_;
};

/// The platform's error report for failures outside the open check.
class ErrorReport {
 public:
  ErrorReport(Console& console, Keyboard& keyboard, Termination& termination)
      : console_(console), keyboard_(keyboard), termination_(termination) {}

  /// On a new line the message and its location, then
  /// "Hit any key to return to system", a wait for a key unless input or
  /// output is redirected, and the end of the run with PlatformFailure.
  [[noreturn]] void report(const PlatformError& error);

 private:
  Console& console_;
  Keyboard& keyboard_;
  Termination& termination_;
};

}  // namespace lpt

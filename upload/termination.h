#pragma once
// How the upload ends a run: end_program, and the error report for
// failures outside the open check.

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/run_end.h"
#include "upload/exit_status.h"

namespace lpt {

class Termination {
 public:
  /// `files` is not owned and must outlive this.
  explicit Termination(Files& files) : files_(files) {}
  /// Closes every open file and ends the run with `status` (RunEnded).
  /// Never returns.
  [[noreturn]] void end_program(ExitStatus status);

 private:
  Files& files_;
};

/// The error report for failures outside the open check.
class ErrorReport final : public FailureReport {
 public:
  /// None is owned; all must outlive this.
  ErrorReport(Console& console, Keyboard& keyboard, Termination& termination)
      : console_(console), keyboard_(keyboard), termination_(termination) {}

  // report(error) writes, on a new line, the label and the message, then
  // "Hit any key to return to system", waits for a key unless input or
  // output is redirected, and ends the run with PlatformFailure. The wait is
  // a signal check point, so a signal can end the run there too.

 private:
  [[noreturn]] void show_and_end(const PlatformError& error) override;

  Console& console_;
  Keyboard& keyboard_;
  Termination& termination_;
};

}  // namespace lpt

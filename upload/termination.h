#pragma once
// How the upload ends a run: end_program, and the error report for
// failures outside the open check.

#include <string>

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

  /// A line for standard error once the screen has been given back (the
  /// program writes it after the session's end, "lptsend: LINE"); a later
  /// one replaces it.
  void leave_note(std::string line) { note_ = std::move(line); }
  /// The line left for standard error; empty when none.
  const std::string& note() const { return note_; }

 private:
  Files& files_;
  std::string note_;
};

/// The error report for failures outside the open check.
class ErrorReport final : public FailureReport {
 public:
  /// What the report's last line says when no key can come (input or
  /// output redirected): lptsend's report is the same either way; the
  /// probe's says that it ends without one.
  enum class WithoutKey { SameLine, SaysSo };

  /// None is owned; all must outlive this.
  ErrorReport(Console& console, Keyboard& keyboard, Termination& termination,
              WithoutKey without_key = WithoutKey::SameLine)
      : console_(console),
        keyboard_(keyboard),
        termination_(termination),
        without_key_(without_key) {}

  // report(error) writes, on a new line, the label and the message, then
  // "Hit any key to return to system", waits for a key unless input or
  // output is redirected, and ends the run with PlatformFailure. The wait is
  // a signal check point, so a signal can end the run there too. With
  // WithoutKey::SaysSo and no key to come, the last line is
  // kNoKeyLine instead.

 private:
  [[noreturn]] void show_and_end(const PlatformError& error) override;

  Console& console_;
  Keyboard& keyboard_;
  Termination& termination_;
  WithoutKey without_key_;
};

/// The probe's last line of an error report when no key can come.
inline constexpr const char* kNoKeyLine =
    "Returning to system without a key: input or output is not a terminal";

}  // namespace lpt

#pragma once
// How both programs run on this machine: the session started, the port
// wired to the error report, the program's work, and one way out of it,
// the same for every end.

#include <functional>
#include <string>

#include "link/link_port.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "program/system_session.h"
#include "upload/exit_status.h"
#include "upload/termination.h"

namespace lpt {

/// What a program's work is given, all of it alive until the work ends.
struct SessionRun {
  SystemSession& system;
  Termination& termination;
  /// The error report: a failure shown on screen ends the run with 5.
  ErrorReport& errors;
  /// The session's port; any failure of it ends the run through `errors`.
  LinkPort& port;
};

/// The status of an exception that no one expected: `what` reported
/// through `errors` (PlatformFailure), or the status of the end that came
/// during the report (a signal in its key wait).
int report_unexpected(ErrorReport& errors, const char* what);

/// The wiring of a run to its end, on any platform and port (not owned):
/// the termination, the error report and the LinkPort made, `work` run
/// with them, and its status, or that of the RunEnded it throws; any other
/// exception, of any type, is reported through the error report
/// (PlatformFailure). Every file is closed after.
/// `without_key` is the error report's (ErrorReport::WithoutKey); `note`
/// (may be null) gets the line the work left for standard error
/// (Termination::note), "" for none.
int run_to_its_end(Platform& platform, Port& port,
                   const std::function<int(Termination&, ErrorReport&, LinkPort&)>& work,
                   ErrorReport::WithoutKey without_key = ErrorReport::WithoutKey::SameLine,
                   std::string* note = nullptr);

/// Starts the session `request` asks for (refused: told on standard error,
/// PlatformFailure), wires the termination, the error report and the
/// LinkPort, and runs `work` (run_to_its_end). Every end then goes the
/// same way: every file closed, the session finished (the terminal
/// restored, the lines low, the save file and the trace kept), then the
/// work's note on standard error ("<program>: NOTE"); a run that
/// completed without all it was asked to keep gives PlatformFailure, and a
/// signal that came meanwhile decides the status (exit_status_after).
int run_session(const SessionRequest& request, const std::function<int(SessionRun&)>& work,
                ErrorReport::WithoutKey without_key = ErrorReport::WithoutKey::SameLine);

}  // namespace lpt

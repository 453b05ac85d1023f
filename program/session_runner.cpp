#include "program/session_runner.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/linux/signals/system_signal_checks.h"

namespace lpt {

int report_unexpected(ErrorReport& errors, const char* what) {
  try {
    errors.report(PlatformError{ErrorCode::DeviceIoError,
                                std::string("the run ended on an unexpected failure: ") + what,
                                "Internal error"});
  } catch (const RunEnded& ended) {
    return ended.status;
  } catch (...) {
    // The report itself failed (the console gone): nothing is left to tell.
  }
  return static_cast<int>(ExitStatus::PlatformFailure);
}

int run_to_its_end(Platform& platform, Port& adapter,
                   const std::function<int(Termination&, ErrorReport&, LinkPort&)>& work,
                   ErrorReport::WithoutKey without_key, std::string* note) {
  int status = static_cast<int>(ExitStatus::PlatformFailure);
  Termination termination(platform.files);
  ErrorReport errors(platform.console, platform.keyboard, termination, without_key);
  LinkPort port(adapter, errors);
  try {
    status = work(termination, errors, port);
  } catch (const RunEnded& ended) {
    status = ended.status;
  } catch (const std::exception& unexpected) {
    status = report_unexpected(errors, unexpected.what());
  } catch (...) {
    status = report_unexpected(errors, "an exception of unknown type");
  }
  // Every end closes the files; a signal's end throws without a close.
  (void)platform.files.close_all();
  if (note != nullptr) *note = termination.note();
  return status;
}

int run_session(const SessionRequest& request, const std::function<int(SessionRun&)>& work,
                ErrorReport::WithoutKey without_key) {
  std::unique_ptr<SystemSession> started = SystemSession::start_or_explain(request);
  if (!started) return static_cast<int>(ExitStatus::PlatformFailure);
  SystemSession& system = *started;
  std::string note;
  int status = run_to_its_end(
      system.platform(), system.port(),
      [&](Termination& termination, ErrorReport& errors, LinkPort& port) {
        SessionRun run{system, termination, errors, port};
        return work(run);
      },
      without_key, &note);
  // The session's end gives the terminal back and leaves the lines low. A
  // run that completed without all it was asked to keep (the simulated
  // device's save file, the trace) failed; a signal that came meanwhile
  // still decides the status.
  const Status released = started->finish();
  started.reset();
  if (!note.empty()) std::fprintf(stderr, "%s: %s\n", request.program, note.c_str());
  if (!released.ok() && status == static_cast<int>(ExitStatus::Completed)) {
    status = static_cast<int>(ExitStatus::PlatformFailure);
  }
  return exit_status_after(status);
}

}  // namespace lpt

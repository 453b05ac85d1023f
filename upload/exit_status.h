#pragma once
// The exit statuses of lptsend and lptsend-probe: one per way a run ends.

namespace lpt {

/// A signal N ends a run with 128 + N instead (platform/run_end.h).
enum class ExitStatus : int {
  Completed = 0,           // the transfer's completed exit
  CommunicationError = 1,  // a wrong reply during the transfer
  LinkFailed = 2,          // no handshake in eight attempts
  OpenFailed = 3,          // the named file failed the open check
  Aborted = 4,             // ESC at the bring-up or during the transfer
  PlatformFailure = 5,     // the error report (an unexpected exception too)
  UsageError = 64,         // lptsend-probe: an argument it does not take
};

}  // namespace lpt

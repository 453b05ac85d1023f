#pragma once
// The program's main sequence, from bring-up to the transfer.

#include "platform/error.h"
#include "upload/upload_run.h"

namespace lpt {

/// Brings the link up (on screen), spends the initial wait of 60001 delay
/// units, checks that the file named by the command tail opens, and hands
/// over to the transfer. Never returns: every path ends the run (RunEnded).
[[noreturn]] void run_upload(UploadRun& run);

/// Completes the opening line's report of a file that failed the open check:
/// "File '<name>' <number> <message>", then
/// "Now returning to command prompt...", and ends the run with OpenFailed.
[[noreturn]] void report_open_failure(UploadRun& run, const PlatformError& error);

}  // namespace lpt

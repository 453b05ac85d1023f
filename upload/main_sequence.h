#pragma once
// The program's main sequence, from bring-up to the transfer.

#include "link/delay.h"
#include "link/exchange.h"
#include "platform/platform.h"

namespace lpt {

/// Brings the link up, spends the initial wait of 60001 delay units, checks
/// that the file named by the command tail opens, and hands over to the
/// transfer. Never returns: every path ends the run.
[[noreturn]] void run_upload(Platform& platform, DelayUnit& delay, Link& link);

/// Completes the opening line's report of a file that failed the open check:
/// "File '<name>' <number> <message>", then
/// "Now returning to command prompt...", and ends the run with OpenFailed.
[[noreturn]] void report_open_failure(Platform& platform, const PlatformError& error);

}  // namespace lpt

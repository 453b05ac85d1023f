#pragma once
// The transfer loop: every byte of the open file, then a closing 0x00.

#include "upload/upload_run.h"

namespace lpt {

/// Sends the file open in the platform's files (position 0) one byte per
/// exchange, N + 1 exchanges for N bytes, the last sending 0x00. Each reply
/// must be the number of exchanges before it, modulo 256 (not checked after
/// a read that leaves the position at 1). Every 256th exchange polls for ESC
/// and shows the percentage on run.progress_row. Never returns: ends the run
/// Completed, CommunicationError or Aborted, or through the error report
/// when a file operation fails or the file ends before the length taken at
/// the start; a port failure or a signal ends it as anywhere else.
[[noreturn]] void transfer_file(UploadRun& run);

}  // namespace lpt

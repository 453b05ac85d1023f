#pragma once
// The bring-up as the operator sees it: rows 1 to 5, the bracket bar, and
// the ends of a bring-up that failed or was aborted.

#include "upload/upload_run.h"

namespace lpt {

/// Runs the link's bring-up and draws it: "Initializing parallel port..."
/// (row 1), "Calculating Bogus IPS..." (row 2), the count line (row 3),
/// "Initialising uplink daemon" and the bracket bar (row 4, "[" at column
/// 28), and the closing line on row 5. The lines that may stand under the
/// count, in this order: the unit set by LPTSEND_UNIT, a slow clock's
/// warning, a count too large for the line; each moves the last two rows
/// down by one. ESC at an attempt's key poll aborts.
/// Returns only when the link is up: the row the cursor is on (column 1),
/// the one after the closing line.
/// Otherwise it ends the run: after eight unanswered attempts with the
/// failure line, a wait for a key and LinkFailed; on ESC with the abort line
/// and Aborted. A port failure or a signal ends the run as anywhere else.
int bring_up_on_screen(UploadRun& run);

}  // namespace lpt

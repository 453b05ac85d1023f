#pragma once
// Bring-up: screen, port initialisation, calibration and the handshake.

#include <cstdint>

#include "link/delay.h"
#include "link/exchange.h"
#include "platform/platform.h"

namespace lpt {

/// Clears the screen, writes 8 to the data port, calibrates `delay` and
/// repeats handshake attempts until the device answers 0xA0 with 0x80.
/// Returns only then, with rows 1 to 5 written and the cursor at row 6,
/// column 1. After eight unanswered attempts it writes the failure line,
/// waits for a key and ends the run (LinkFailed); on ESC at an attempt's key
/// poll it writes the abort line and ends the run (Aborted). The signals are
/// checked after each attempt pause (and in every delay unit).
void bring_up_link(Platform& platform, DelayUnit& delay, Link& link);

/// The pause of each attempt: a double-precision counter run from 0 while it
/// is at most ips_count x 2 (a wrapping 32-bit product): 2 x ips_count + 1
/// steps. Returns the steps taken.
std::int64_t attempt_pause(std::int32_t ips_count);

}  // namespace lpt

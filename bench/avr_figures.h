#pragma once
// Figure 9: the co-simulation's speed (LPTSEND_PORT=avr:), the reference
// firmware taking a 64 KiB upload through the lptsend program.

#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/scratch_files.h"

namespace lpt::bench {

/// Runs `program` on a 64 KiB file with LPTSEND_PORT=avr:`firmware` at 160
/// cycles a unit (10 us at 16 MHz) and adds the figure: its real time
/// against the 27-unit wire's at that unit (budget: faster than the wire),
/// and the simulated MHz per real second. An empty `firmware` (a build
/// without simavr) adds a row that says so.
void add_avr_figures(ScratchDir& scratch, const std::string& program, const std::string& firmware,
                     std::vector<Figure>& figures);

}  // namespace lpt::bench

#pragma once
// Figure 8: the delay unit's length as a run gets it, on a shared processor
// and with a length the user sets (in processes of their own).

#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/scratch_files.h"

namespace lpt::bench {

struct TimingFigureSetup {
  /// lptsend-bench-calibrate and the real lptsend program.
  std::string calibrate_helper;
  std::string program;
};

/// 8a-8c: calibrations pinned to one processor beside one busy process, and
/// with as many busy processes as processors, against idle ones taken in
/// turn with them (the medians within 10 %, each round's ratio shown);
/// idle, each window's count against its own polls (within the polls'
/// spread, and how often the correction fired). 8d: a traced upload with
/// LPTSEND_UNIT=10us: no unit shorter than 10 us, the median within 10 %.
/// 8e: calibrations stopped for 1 s in their window against idle ones:
/// measured again, within 10 %.
void add_timing_figures(ScratchDir& scratch, const TimingFigureSetup& setup,
                        std::vector<Figure>& figures);

}  // namespace lpt::bench

#pragma once
// lptsend-probe's loopback check, for an adapter that plays whole waveforms
// (an FTDI chip): with data out wired to data in, a known pattern played on
// data out, one tick a step, shows on the real chip whether each sample
// holds the step the adapter takes it for.

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_port.h"

namespace lpt {

/// The levels put on data out, one a step: a pattern that neither a shift
/// by one step nor an inversion turns into itself.
inline constexpr bool kLoopbackPattern[] = {true, false, false, true, true, true, false, true};
inline constexpr std::size_t kLoopbackSteps = sizeof kLoopbackPattern / sizeof kLoopbackPattern[0];

/// What the samples of the pattern show: lined up as expected, one step
/// early or late, inverted, IN stuck (not wired), or no relation. Two rows
/// of less than 80 columns: what was sent and read, and the verdict.
/// `read` holds kLoopbackSteps samples.
std::vector<std::string> loopback_rows(const std::vector<bool>& read);

/// Plays the pattern on data out with the clock held as `data` has it (so
/// a device on the cable sees no clock edge), then drives `data` again.
/// Returns loopback_rows of what data in read. Ends the run when the
/// adapter fails (RunEnded).
std::vector<std::string> run_loopback_check(LinkPort& port, std::uint8_t data);

}  // namespace lpt

#pragma once
// The delay unit's loop on its own, for measuring what one step costs.

#include <cstdint>

namespace lpt::bench {

/// Runs the loop of a delay unit with limit `limit`: a volatile
/// single-precision counter from 0.0, one step of +1.0 while it is at most
/// the limit; floor(limit) + 1 steps. Exact for limits below 2^24.
void run_delay_steps(float limit);

/// The limit that gives `steps` steps (1 to 2^24).
inline float limit_for_steps(std::int64_t steps) { return static_cast<float>(steps - 1); }

}  // namespace lpt::bench

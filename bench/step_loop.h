#pragma once
// The delay unit's loop on its own, for measuring what one step costs.

#include <cstdint>

namespace lpt::bench {

/// Runs the loop of a delay unit (DelayUnit::run_steps, the same machine
/// code) with limit `limit`: floor(limit) + 1 steps. Exact for limits below
/// 2^24.
void run_delay_steps(float limit);

/// The limit that gives `steps` steps (1 to 2^24).
inline float limit_for_steps(std::int64_t steps) { return static_cast<float>(steps - 1); }

/// The steps one delay unit runs at `ips_count`, counted by spending one.
std::int64_t unit_steps(std::int32_t ips_count);

}  // namespace lpt::bench

#pragma once
// The Google Benchmark cases behind the timed figures. Each measures its
// quantity and its reference side by side in every iteration and reports
// the median of the per-iteration results as counters.

#include <cstdint>
#include <string>

namespace lpt::bench {

/// Benchmark names, as the reporter sees them (a suffix may follow).
inline constexpr const char* kDelayUnitCase = "delay_unit_vs_steps";
inline constexpr const char* kExchangeCase = "exchange_byte_vs_27_units";
inline constexpr const char* kTransferCase = "transfer_loop_ips0";
inline constexpr const char* kClockPollCase = "clock_poll";

/// Figure 1 at `machine_ips`: counters ratio (time of a delay unit over its
/// steps x the cost of one step), unit_ns, step_ns, steps.
/// Figure 2 at `machine_ips`, on the simulated device behind the link's
/// port, as the program drives it: counters ratio (exchange_byte over 27 delay units), exchange_ns,
/// units_ns.
/// Figure 7's poll cost: one clock_seconds of the system clock per
/// iteration.
void register_link_benchmarks(std::int32_t machine_ips);

/// Figure 3: transfer_file of the file at `path` at ips_count 0 through the
/// simulated device. Counters byte_ns (a byte's time at ips_count 0),
/// step_ns, units_per_byte, busy_ns (the loop steps of those units),
/// other_ns (byte_ns - busy_ns: everything that is not a busy loop) and
/// share (other_ns over a byte's time at `machine_ips`).
void register_transfer_benchmark(std::int32_t machine_ips, const std::string& path);

}  // namespace lpt::bench

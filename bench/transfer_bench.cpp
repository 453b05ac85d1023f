// Figure 3: the transfer loop's own work per byte.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <vector>

#include "bench/benchmarks.h"
#include "bench/step_loop.h"
#include "bench/timing.h"
#include "bench/upload_rig.h"
#include "link/delay.h"

namespace lpt::bench {

namespace {

constexpr std::int64_t kReferenceSteps = 1 << 20;

void transfer_loop(benchmark::State& state, std::int32_t machine_ips, const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    state.SkipWithError("the benchmark file is missing");
    return;
  }
  const double exchanges = static_cast<double>(status.st_size) + 1.0;
  const double machine_steps = static_cast<double>(unit_steps(machine_ips));
  const double zero_steps = static_cast<double>(unit_steps(0));
  std::vector<double> byte_ns, step_ns, units_per_byte, busy_ns, other_ns, share;
  for (auto _ : state) {
    UploadRig rig(path, 0, false);
    rig.bring_up();
    rig.open_for_transfer();
    const std::uint64_t units_before = rig.delay.units_spent();
    const std::int64_t t0 = wall_ns();
    const ExitStatus ended = rig.transfer();
    const std::int64_t t1 = wall_ns();
    run_delay_steps(limit_for_steps(kReferenceSteps));
    const std::int64_t t2 = wall_ns();
    if (ended != ExitStatus::Completed) {
      state.SkipWithError("the transfer did not complete");
      return;
    }
    const double units = static_cast<double>(rig.delay.units_spent() - units_before) / exchanges;
    const double byte = static_cast<double>(t1 - t0) / exchanges;
    const double step = static_cast<double>(t2 - t1) / static_cast<double>(kReferenceSteps);
    const double busy = units * zero_steps * step;
    const double other = byte - busy;
    byte_ns.push_back(byte);
    busy_ns.push_back(busy);
    step_ns.push_back(step);
    units_per_byte.push_back(units);
    other_ns.push_back(other);
    share.push_back(other / (other + units * machine_steps * step));
    state.SetIterationTime(static_cast<double>(t1 - t0) * 1e-9);
  }
  state.counters["byte_ns"] = median(byte_ns);
  state.counters["step_ns"] = median(step_ns);
  state.counters["units_per_byte"] = median(units_per_byte);
  state.counters["busy_ns"] = median(busy_ns);
  state.counters["other_ns"] = median(other_ns);
  state.counters["share"] = median(share);
}

}  // namespace

void register_transfer_benchmark(std::int32_t machine_ips, const std::string& path) {
  benchmark::RegisterBenchmark(kTransferCase, transfer_loop, machine_ips, path)
      ->UseManualTime()
      ->Iterations(15);
}

}  // namespace lpt::bench

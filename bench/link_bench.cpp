// Figures 1, 2 and the clock poll of figure 7.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/step_loop.h"
#include "bench/timing.h"
#include "bench/upload_rig.h"
#include "link/delay.h"
#include "platform/linux/system/system_clock.h"

namespace lpt::bench {

namespace {

/// Steps of the reference loop that prices one step: long enough that the
/// loop's entry costs nothing, short enough to sit beside each batch.
constexpr std::int64_t kReferenceSteps = 1 << 18;

void delay_unit_vs_steps(benchmark::State& state, std::int32_t ips) {
  // The program's delay unit, with its signal check.
  UploadRig rig("", 0, false);
  DelayUnit& delay = rig.delay;
  delay.set_ips_count(ips);
  const std::int64_t steps = unit_steps(ips);
  // About as many steps per batch as the reference has.
  const std::int64_t batch =
      std::max<std::int64_t>(1, kReferenceSteps / std::max<std::int64_t>(1, steps));
  std::vector<double> ratios, unit_ns, step_ns;
  for (auto _ : state) {
    const std::int64_t t0 = wall_ns();
    for (std::int64_t i = 0; i < batch; ++i) delay.delay_unit();
    const std::int64_t t1 = wall_ns();
    run_delay_steps(limit_for_steps(kReferenceSteps));
    const std::int64_t t2 = wall_ns();
    const double unit = static_cast<double>(t1 - t0) / static_cast<double>(batch);
    const double step = static_cast<double>(t2 - t1) / static_cast<double>(kReferenceSteps);
    unit_ns.push_back(unit);
    step_ns.push_back(step);
    ratios.push_back(unit / (static_cast<double>(steps) * step));
    state.SetIterationTime(static_cast<double>(t2 - t0) * 1e-9);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["unit_ns"] = median(unit_ns);
  state.counters["step_ns"] = median(step_ns);
  state.counters["steps"] = static_cast<double>(steps);
}

void exchange_vs_units(benchmark::State& state, std::int32_t ips) {
  UploadRig rig("", 0, false);
  rig.delay.set_ips_count(ips);
  Link& link = rig.link();
  std::vector<double> ratios, exchange_ns, units_ns;
  std::int16_t byte = 0;
  std::uint8_t reply = 0;
  for (auto _ : state) {
    const std::int64_t t0 = wall_ns();
    reply = link.exchange_byte(byte);
    const std::int64_t t1 = wall_ns();
    for (int unit = 0; unit < 27; ++unit) rig.delay.delay_unit();
    const std::int64_t t2 = wall_ns();
    benchmark::DoNotOptimize(reply);
    byte = static_cast<std::int16_t>((byte * 5 + 1) & 255);  // every byte value in turn
    exchange_ns.push_back(static_cast<double>(t1 - t0));
    units_ns.push_back(static_cast<double>(t2 - t1));
    ratios.push_back(static_cast<double>(t1 - t0) / static_cast<double>(t2 - t1));
    state.SetIterationTime(static_cast<double>(t2 - t0) * 1e-9);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["exchange_ns"] = median(exchange_ns);
  state.counters["units_ns"] = median(units_ns);
}

void clock_poll(benchmark::State& state) {
  std::unique_ptr<Clock> clock = make_system_clock();
  for (auto _ : state) benchmark::DoNotOptimize(clock->clock_seconds());
}

}  // namespace

void register_link_benchmarks(std::int32_t machine_ips) {
  benchmark::RegisterBenchmark(kDelayUnitCase, delay_unit_vs_steps, machine_ips)
      ->UseManualTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark(kExchangeCase, exchange_vs_units, machine_ips)
      ->UseManualTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark(kClockPollCase, clock_poll);
}

}  // namespace lpt::bench

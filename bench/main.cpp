// lptsend-bench: every performance figure of lptsend, measured in one run
// and printed as a table of figure, measured, budget and verdict.
//
//   lptsend-bench [--largest=BYTES] [--no-strace] [--verbose] [benchmark flags]
//
// --largest   the largest file of the scale figure in bytes (default 256 MiB;
//             keep it above 16,777,216)
// --no-strace skips the system-call counts (strace not installed)
// --verbose   also shows Google Benchmark's own report
// Exit status: 0 when every budget is met, 1 when one is not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/avr_figures.h"
#include "bench/benchmarks.h"
#include "bench/figures.h"
#include "bench/ftdi_figures.h"
#include "bench/process_figures.h"
#include "bench/scratch_files.h"
#include "bench/step_loop.h"
#include "bench/timing.h"
#include "bench/timing_figures.h"
#include "link/delay.h"
#include "platform/linux/system/system_clock.h"

namespace lpt::bench {

namespace {

/// Keeps every run for the table; shows them too with --verbose.
class CollectingReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit CollectingReporter(bool show) {
    if (show) shown_ = std::make_unique<benchmark::ConsoleReporter>();
  }
  bool ReportContext(const Context& context) override {
    return shown_ ? shown_->ReportContext(context) : true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) runs_[run.run_name.function_name] = run;
    if (shown_) shown_->ReportRuns(runs);
  }
  void Finalize() override {
    if (shown_) shown_->Finalize();
  }

  /// The counter `name` of the case `function` (NaN when it did not run).
  double counter(const char* function, const char* name) const {
    auto run = runs_.find(function);
    if (run == runs_.end() || run->second.error_occurred) return std::nan("");
    auto found = run->second.counters.find(name);
    return found == run->second.counters.end() ? std::nan("") : found->second.value;
  }
  /// Mean real time of one iteration of `function`, in nanoseconds.
  double iteration_ns(const char* function) const {
    auto run = runs_.find(function);
    if (run == runs_.end() || run->second.iterations == 0) return std::nan("");
    return run->second.real_accumulated_time * 1e9 / static_cast<double>(run->second.iterations);
  }

 private:
  std::unique_ptr<benchmark::ConsoleReporter> shown_;
  std::map<std::string, Run> runs_;
};

std::int32_t calibrate(Clock& clock) {
  DelayUnit delay;
  return delay.calibrate_delay(clock);
}

struct Options {
  ProcessFigureSetup processes;
  bool verbose = false;
};

/// Takes this program's own flags out of argv; leaves Google Benchmark's.
Options take_options(int& argc, char** argv) {
  Options options;
  options.processes.upload_helper = LPTSEND_BENCH_UPLOAD;
  options.processes.program = LPTSEND_PROGRAM;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--largest=", 10) == 0) {
      options.processes.largest_file = std::strtoll(argv[i] + 10, nullptr, 10);
    } else if (std::strcmp(argv[i], "--no-strace") == 0) {
      options.processes.count_system_calls = false;
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      options.verbose = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return options;
}

}  // namespace

int run_benchmarks(int argc, char** argv) {
  Options options = take_options(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  // Figure 7 first, on a machine not yet warmed by the rest: 20 real
  // calibrations; the first is this machine's ips_count for figures 1 to 3.
  std::unique_ptr<Clock> clock = make_system_clock();
  std::vector<double> counts;
  for (int i = 0; i < 20; ++i) counts.push_back(calibrate(*clock));
  const auto machine_ips = static_cast<std::int32_t>(counts.front());
  std::fprintf(stderr, "lptsend-bench: ips_count %d (%lld delay steps a unit)\n", machine_ips,
               static_cast<long long>(unit_steps(machine_ips)));

  ScratchDir scratch;
  const std::string transfer_path = scratch.random_file("random-1MiB.bin", 1 << 20);
  register_link_benchmarks(machine_ips);
  register_transfer_benchmark(machine_ips, transfer_path);
  CollectingReporter reporter(options.verbose);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<Figure> figures;
  const double steps = static_cast<double>(unit_steps(machine_ips));
  const double ratio1 = reporter.counter(kDelayUnitCase, "ratio");
  figures.push_back({"1 delay unit / (steps x step)",
                     format("%.4f (ips_count %d: %.0f steps, unit %.0f ns, step %.3f ns)", ratio1,
                            machine_ips, steps, reporter.counter(kDelayUnitCase, "unit_ns"),
                            reporter.counter(kDelayUnitCase, "step_ns")),
                     "<= 1.05", verdict_of(ratio1 <= 1.05)});
  const double ratio2 = reporter.counter(kExchangeCase, "ratio");
  figures.push_back({"2 exchange_byte / 27 units",
                     format("%.4f (exchange %.1f us, 27 units %.1f us)", ratio2,
                            reporter.counter(kExchangeCase, "exchange_ns") / 1e3,
                            reporter.counter(kExchangeCase, "units_ns") / 1e3),
                     "<= 1.03", verdict_of(ratio2 <= 1.03)});
  const double share = reporter.counter(kTransferCase, "share");
  const double other = reporter.counter(kTransferCase, "other_ns");
  const double units_per_byte = reporter.counter(kTransferCase, "units_per_byte");
  const double step_ns = reporter.counter(kTransferCase, "step_ns");
  figures.push_back(
      {"3 transfer loop, not busy-waiting",
       format("%.1f ns a byte = %.3f %% of a byte at ips_count %d (%.1f us; at 0: "
              "%.1f ns, %.3f units)",
              other, share * 100.0, machine_ips, (other + units_per_byte * steps * step_ns) / 1e3,
              reporter.counter(kTransferCase, "byte_ns"), units_per_byte),
       "< 1 %", verdict_of(share < 0.01)});

  add_upload_figures(scratch, options.processes, figures);
  add_system_call_figures(scratch, options.processes, figures);
  add_timing_figures(scratch, {LPTSEND_BENCH_CALIBRATE, LPTSEND_PROGRAM}, figures);
  add_avr_figures(scratch, LPTSEND_PROGRAM, LPTSEND_BENCH_FIRMWARE, figures);
  // After every figure that starts a child: a child's peak RSS counts the
  // pages it was forked with, and the fake chip's buffers would be among
  // them (figure 5).
  add_ftdi_figures(
      {reporter.counter(kExchangeCase, "exchange_ns"), reporter.counter(kExchangeCase, "units_ns")},
      figures);

  const double poll_ns = reporter.iteration_ns(kClockPollCase);
  auto [low, high] = std::minmax_element(counts.begin(), counts.end());
  figures.push_back({"7 ips_count, 20 calibrations",
                     format("median %.0f, min %.0f, max %.0f; a clock poll %.1f ns "
                            "(0.2 s / median = %.1f ns)",
                            median(counts), *low, *high, poll_ns, 0.2e9 / median(counts)),
                     "report only", Verdict::ReportOnly});

  // In figure order: the system-call rows of figure 4 were measured last.
  std::stable_sort(figures.begin(), figures.end(),
                   [](const Figure& a, const Figure& b) { return a.name < b.name; });
  std::printf("\n");
  print_table(figures, stdout);
  for (const Figure& figure : figures) {
    if (figure.verdict == Verdict::NotMet) return 1;
  }
  return 0;
}

}  // namespace lpt::bench

int main(int argc, char** argv) { return lpt::bench::run_benchmarks(argc, argv); }

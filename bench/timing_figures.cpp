#include "bench/timing_figures.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/timing.h"

namespace lpt::bench {

namespace {

constexpr int kCalibrations = 7;
constexpr double kBudget = 0.10;
constexpr std::int64_t kSetUnitNs = 10'000;

/// Processes that spin until they go, pinned to `cpu` (or anywhere, -1).
class BusyLoops {
 public:
  BusyLoops(int count, int cpu) {
    for (int i = 0; i < count; ++i) {
      const pid_t child = ::fork();
      if (child < 0) break;
      if (child == 0) {
        if (cpu >= 0) {
          cpu_set_t only;
          CPU_ZERO(&only);
          CPU_SET(static_cast<std::size_t>(cpu), &only);
          (void)::sched_setaffinity(0, sizeof only, &only);
        }
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      children_.push_back(child);
    }
    ::usleep(200'000);  // let them take the processors before the measurement
  }
  ~BusyLoops() {
    for (const pid_t child : children_) (void)::kill(child, SIGKILL);
    for (const pid_t child : children_) (void)::waitpid(child, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> children_;
};

/// The last processor this process may run on.
int a_processor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  int last = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(static_cast<std::size_t>(cpu), &allowed)) last = cpu;
  }
  return last;
}

int processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

/// The ips_count of each calibration of a run of the helper, pinned to
/// `cpu` (-1: anywhere), plain or scaled.
std::vector<double> counts(const TimingFigureSetup& setup, int cpu, bool plain) {
  std::vector<std::string> argv;
  if (cpu >= 0) argv = {"taskset", "-c", std::to_string(cpu)};
  argv.push_back(setup.calibrate_helper);
  argv.push_back(std::to_string(kCalibrations));
  if (plain) argv.emplace_back("--plain");
  const ProcessRun run = run_process(argv);
  std::vector<double> found;
  std::size_t start = 0;
  while (start < run.output.size()) {
    const std::size_t end = std::min(run.output.find('\n', start), run.output.size());
    const auto fields = parse_fields(run.output.substr(start, end - start));
    if (auto count = fields.find("ips_count"); count != fields.end()) {
      found.push_back(static_cast<double>(count->second));
    }
    start = end + 1;
  }
  return found;
}

double ratio_of_medians(const std::vector<double>& over, const std::vector<double>& under) {
  return over.empty() || under.empty() ? 0.0 : median(over) / median(under);
}

/// The set-up-to-clock-high gaps of a trace's exchanges, in nanoseconds:
/// each is one delay unit and what the program adds around a port write.
std::vector<double> unit_gaps(const std::string& trace_path) {
  std::ifstream in(trace_path);
  std::vector<double> gaps;
  std::string line;
  long long time = 0, write_time = -1;
  int previous = -1;
  bool body = false;
  while (std::getline(in, line)) {
    if (!body) {
      body = line.starts_with("$enddefinitions");
      continue;
    }
    if (line.starts_with("#")) {
      time = std::atoll(line.c_str() + 1);
    } else if (line.size() == 11 && line[0] == 'b' && line.ends_with(" #") &&
               line.find('x') == std::string::npos) {
      const int value = std::stoi(line.substr(1, 8), nullptr, 2);
      const bool clock_rises = previous >= 0 && (previous & 2) == 0 && (value & 2) != 0;
      if (clock_rises && write_time >= 0 && (value & 1) == (previous & 1)) {
        gaps.push_back(static_cast<double>(time - write_time));
      }
      previous = value;
      write_time = time;
    }
  }
  return gaps;
}

}  // namespace

void add_timing_figures(ScratchDir& scratch, const TimingFigureSetup& setup,
                        std::vector<Figure>& figures) {
  const int cpu = a_processor();
  std::fprintf(stderr, "lptsend-bench: calibrations pinned to processor %d, idle and busy...\n",
               cpu);
  const std::vector<double> idle_plain = counts(setup, cpu, true);
  const std::vector<double> idle_scaled = counts(setup, cpu, false);
  std::vector<double> busy_plain, busy_scaled;
  {
    const BusyLoops one(1, cpu);
    busy_plain = counts(setup, cpu, true);
    busy_scaled = counts(setup, cpu, false);
  }
  const double before = ratio_of_medians(busy_plain, idle_plain);
  const double after = ratio_of_medians(busy_scaled, idle_scaled);
  figures.push_back({"8a calibration beside one busy process, same processor",
                     format("x%.3f of idle (plain, as before the scaling: x%.3f)", after, before),
                     "within 10 %", verdict_of(after >= 1 - kBudget && after <= 1 + kBudget)});

  const int all = processors();
  std::vector<double> loaded;
  const std::vector<double> idle_anywhere = counts(setup, -1, false);
  std::vector<double> loaded_plain;
  {
    const BusyLoops every(all, -1);
    loaded = counts(setup, -1, false);
    loaded_plain = counts(setup, -1, true);
  }
  const double crowded = ratio_of_medians(loaded, idle_anywhere);
  const double crowded_before = ratio_of_medians(loaded_plain, idle_anywhere);
  figures.push_back(
      {"8b calibration among as many busy processes as processors",
       format("x%.3f of idle with %d busy (plain: x%.3f)", crowded, all, crowded_before),
       "within 10 %", verdict_of(crowded >= 1 - kBudget && crowded <= 1 + kBudget)});

  const auto [low, high] = std::minmax_element(idle_plain.begin(), idle_plain.end());
  const double moved = idle_scaled.empty() || idle_plain.empty()
                           ? 1e300
                           : std::abs(median(idle_scaled) - median(idle_plain));
  const double spread = idle_plain.empty() ? 0.0 : *high - *low;
  figures.push_back({"8c idle calibration, scaled against plain",
                     format("medians %.0f and %.0f: %.0f apart, the plain runs' spread %.0f",
                            idle_scaled.empty() ? 0.0 : median(idle_scaled),
                            idle_plain.empty() ? 0.0 : median(idle_plain), moved, spread),
                     "within the spread", verdict_of(moved <= spread)});

  const std::string file = scratch.random_file("unit-4KiB.bin", 4096);
  const std::string trace = scratch.path() + "/unit.vcd";
  const ProcessRun run =
      run_process({setup.program, file},
                  {"LPTSEND_PORT=sim", "LPTSEND_UNIT=10us", "LPTSEND_TRACE=" + trace}, false);
  const std::vector<double> gaps = unit_gaps(trace);
  const double shortest = gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end());
  const double middle = gaps.empty() ? 0.0 : median(gaps);
  const bool met = run.exit_status == 0 && !gaps.empty() && shortest >= kSetUnitNs &&
                   middle <= kSetUnitNs * (1 + kBudget);
  figures.push_back({"8d LPTSEND_UNIT=10us, units in a trace of lptsend",
                     format("%zu units: shortest %.0f ns, median %.0f ns (status %d)", gaps.size(),
                            shortest, middle, run.exit_status),
                     ">= 10000 ns, median <= 11000 ns", verdict_of(met)});
}

}  // namespace lpt::bench

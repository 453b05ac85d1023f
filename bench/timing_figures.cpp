#include "bench/timing_figures.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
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

/// One calibration as the helper reports it.
struct Window {
  double polls = 0;  // the plain count
  double count = 0;  // ips_count: the polls, or scaled
  bool scaled = false;
  int windows = 0;
};

std::vector<Window> windows_in(const std::string& output) {
  std::vector<Window> found;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    const auto fields = parse_fields(output.substr(start, end - start));
    start = end + 1;
    if (!fields.count("ips_count") || !fields.count("polls")) continue;
    Window window;
    window.polls = static_cast<double>(fields.at("polls"));
    window.count = static_cast<double>(fields.at("ips_count"));
    window.scaled = fields.count("scaled") && fields.at("scaled") != 0;
    window.windows = fields.count("windows") ? static_cast<int>(fields.at("windows")) : 0;
    found.push_back(window);
  }
  return found;
}

/// One calibration in a run of the helper of its own, pinned to `cpu`
/// (-1: anywhere).
Window calibration(const TimingFigureSetup& setup, int cpu) {
  std::vector<std::string> argv;
  if (cpu >= 0) argv = {"taskset", "-c", std::to_string(cpu)};
  argv.push_back(setup.calibrate_helper);
  argv.emplace_back("1");
  const std::vector<Window> found = windows_in(run_process(argv).output);
  return found.empty() ? Window{} : found.front();
}

/// One calibration of the helper pinned to `cpu`, stopped (SIGSTOP) 80 ms
/// into its window and continued `stop_us` later, as a suspended laptop or
/// virtual machine would.
Window stopped_calibration(const TimingFigureSetup& setup, int cpu, useconds_t stop_us) {
  int output[2];
  if (::pipe(output) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    (void)::dup2(output[1], STDOUT_FILENO);
    (void)::close(output[0]);
    (void)::close(output[1]);
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(static_cast<std::size_t>(cpu), &only);
    (void)::sched_setaffinity(0, sizeof only, &only);
    ::execl(setup.calibrate_helper.c_str(), setup.calibrate_helper.c_str(), "1",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  (void)::close(output[1]);
  ::usleep(80'000);
  (void)::kill(child, SIGSTOP);
  ::usleep(stop_us);
  (void)::kill(child, SIGCONT);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  (void)::close(output[0]);
  (void)::waitpid(child, nullptr, 0);
  const std::vector<Window> found = windows_in(text);
  return found.empty() ? Window{} : found.front();
}

std::vector<double> counts_of(const std::vector<Window>& windows, bool plain) {
  std::vector<double> counts;
  for (const Window& window : windows) counts.push_back(plain ? window.polls : window.count);
  return counts;
}

/// Calibrations alone and under a load, taken in turn (alone, loaded,
/// alone, ...), so that the machine's drift meets both alike.
struct Rounds {
  std::vector<Window> alone, loaded;

  /// Median loaded over median alone, of the counts or the plain polls.
  double ratio(bool plain) const {
    const double under = median(counts_of(alone, plain));
    return under > 0 ? median(counts_of(loaded, plain)) / under : 0.0;
  }
  /// The lowest and highest ratio of one round's pair.
  std::pair<double, double> spread() const {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < alone.size() && i < loaded.size(); ++i) {
      if (alone[i].count > 0) ratios.push_back(loaded[i].count / alone[i].count);
    }
    if (ratios.empty()) return {0.0, 0.0};
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return {*low, *high};
  }
};

Rounds interleaved(const TimingFigureSetup& setup, int cpu, int busy, int busy_cpu) {
  Rounds rounds;
  for (int round = 0; round < kCalibrations; ++round) {
    rounds.alone.push_back(calibration(setup, cpu));
    const BusyLoops load(busy, busy_cpu);
    rounds.loaded.push_back(calibration(setup, cpu));
  }
  return rounds;
}

bool within_budget(double ratio) { return ratio >= 1 - kBudget && ratio <= 1 + kBudget; }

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
  std::fprintf(stderr,
               "lptsend-bench: calibrations pinned to processor %d, idle and busy in turn...\n",
               cpu);
  const Rounds beside_one = interleaved(setup, cpu, 1, cpu);
  const double after = beside_one.ratio(false);
  const auto [one_low, one_high] = beside_one.spread();
  figures.push_back(
      {"8a calibration beside one busy process, same processor",
       format("x%.3f of idle (rounds x%.3f to x%.3f; plain, as before the scaling: x%.3f)", after,
              one_low, one_high, beside_one.ratio(true)),
       "within 10 %", verdict_of(within_budget(after))});

  const int all = processors();
  const Rounds crowded = interleaved(setup, -1, all, -1);
  const double among = crowded.ratio(false);
  const auto [all_low, all_high] = crowded.spread();
  figures.push_back({"8b calibration among as many busy processes as processors",
                     format("x%.3f of idle with %d busy (rounds x%.3f to x%.3f; plain: x%.3f)",
                            among, all, all_low, all_high, crowded.ratio(true)),
                     "within 10 %", verdict_of(within_budget(among))});

  // The idle calibrations of 8a and 8b: each window's count beside its own
  // polls, so that only the correction can set them apart.
  std::vector<Window> idle = beside_one.alone;
  idle.insert(idle.end(), crowded.alone.begin(), crowded.alone.end());
  const std::vector<double> idle_plain = counts_of(idle, true);
  const std::vector<double> idle_scaled = counts_of(idle, false);
  const auto fired =
      std::count_if(idle.begin(), idle.end(), [](const Window& w) { return w.scaled; });
  const auto [low, high] = std::minmax_element(idle_plain.begin(), idle_plain.end());
  const double moved = std::abs(median(idle_scaled) - median(idle_plain));
  const double spread = idle_plain.empty() ? 0.0 : *high - *low;
  figures.push_back({"8c idle calibration, scaled against plain",
                     format("corrected in %zu of %zu idle runs; medians %.0f and %.0f: %.0f apart, "
                            "the plain runs' spread %.0f",
                            static_cast<std::size_t>(fired), idle.size(), median(idle_scaled),
                            median(idle_plain), moved, spread),
                     "within the spread", verdict_of(!idle.empty() && moved <= spread)});

  // Stops against idle runs taken in turn with them.
  constexpr int kStops = 3;
  std::vector<Window> stopped, beside_stops;
  int fewest_windows = 1 << 20;
  for (int i = 0; i < kStops; ++i) {
    beside_stops.push_back(calibration(setup, cpu));
    stopped.push_back(stopped_calibration(setup, cpu, 1'000'000));
    fewest_windows = std::min(fewest_windows, stopped.back().windows);
  }
  const double idle_count = median(counts_of(beside_stops, false));
  const double stop_ratio = idle_count > 0 ? median(counts_of(stopped, false)) / idle_count : 0.0;
  figures.push_back({"8e calibration stopped 1 s (SIGSTOP, SIGCONT)",
                     format("x%.3f of idle, measured again (at least %d windows each)", stop_ratio,
                            fewest_windows),
                     "within 10 %, measured again",
                     verdict_of(within_budget(stop_ratio) && fewest_windows >= 2)});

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

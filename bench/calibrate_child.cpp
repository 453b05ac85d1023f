// lptsend-bench-calibrate RUNS [--plain]: RUNS calibrations as lptsend makes
// them (the time of day, and how long the program ran in the window), one
// line of key=value figures each:
//   polls     the clock polls counted in the window
//   ips_count the count the delay unit is sized from (polls, or scaled)
//   ran_ppm   the share of the window the program ran, in millionths
//   scaled    1 when the count is the polls scaled up, 0 when it is the polls
//   windows   windows measured (more than 1 after a pause)
//   away_ppm  the share of the last window the program was away (stopped),
//             in millionths
// --plain calibrates without the running time: the count is the polls, as
// before the scaling existed. Run pinned beside busy processes, it shows
// what a shared processor does to the count.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/delay.h"
#include "platform/linux/system/system_clock.h"
#include "platform/signal_checks.h"

namespace {

/// No signal is ever acted on: the benchmark's child runs to its end.
class NoSignalChecks final : public lpt::SignalChecks {
 public:
  void check_signals() override {}
  void check_ending_signals() override {}
  bool signal_recorded() const override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: lptsend-bench-calibrate RUNS [--plain]\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const bool plain = argc > 2 && std::strcmp(argv[2], "--plain") == 0;
  std::unique_ptr<lpt::Clock> clock = lpt::make_system_clock();
  std::unique_ptr<lpt::MonotonicClock> monotonic = lpt::make_monotonic_clock();
  std::unique_ptr<lpt::RunningTime> running = lpt::make_running_time();
  NoSignalChecks signals;
  for (int run = 0; run < runs; ++run) {
    lpt::DelayUnit delay(signals, *monotonic, plain ? nullptr : running.get());
    const std::int32_t ips_count = delay.calibrate_delay(*clock);
    const lpt::Calibration& found = delay.calibration();
    const long long ran_ppm =
        found.window_ns > 0 ? found.ran_ns * 1'000'000 / found.window_ns : 1'000'000;
    const long long away_ppm =
        found.window_ns > 0 ? found.away_ns * 1'000'000 / found.window_ns : 0;
    std::printf("polls=%d ips_count=%d ran_ppm=%lld scaled=%d windows=%d away_ppm=%lld\n",
                found.polls, ips_count, ran_ppm, found.scaled ? 1 : 0, found.windows, away_ppm);
    std::fflush(stdout);
  }
  return 0;
}

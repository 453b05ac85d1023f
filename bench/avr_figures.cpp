#include "bench/avr_figures.h"

#include <chrono>
#include <cstdint>

#include "bench/child_process.h"

namespace lpt::bench {

namespace {

constexpr std::int64_t kFileBytes = 64 * 1024;
constexpr double kUnitSeconds = 10e-6;  // 160 cycles at 16 MHz
constexpr double kCoreHz = 16e6;

}  // namespace

void add_avr_figures(ScratchDir& scratch, const std::string& program, const std::string& firmware,
                     std::vector<Figure>& figures) {
  const char* name = "9 avr: 64 KiB upload, real / wire at 10 us a unit";
  if (firmware.empty()) {
    figures.push_back({name, "not built (no simavr)", "< 1", Verdict::ReportOnly});
    return;
  }
  const std::string file = scratch.random_file("avr-64KiB.bin", kFileBytes);
  // phase=7: the link comes up at the first attempt, so the run's units
  // are known but for one attempt pause (about 3000 units, 0.2 % of them).
  const std::vector<std::string> env = {"LPTSEND_PORT=avr:" + firmware + ",phase=7"};
  const auto start = std::chrono::steady_clock::now();
  const ProcessRun run = run_process({program, file}, env, false);
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.exit_status != 0) {
    figures.push_back(
        {name, format("the upload ended with status %d", run.exit_status), "< 1", Verdict::NotMet});
    return;
  }
  const std::int64_t exchanges = kFileBytes + 1;
  const double wire_s = static_cast<double>(exchanges * 27) * kUnitSeconds;
  // The core's time: the calibration window, one attempt, the wait before
  // the file, the exchanges and the pauses at the progress points.
  const double units = 30.0 + 3000.0 + 60001.0 + static_cast<double>(exchanges * 27) +
                       static_cast<double>(exchanges / 256) * 301.0;
  const double simulated_s = 0.2 + units * kUnitSeconds;
  // The program's own 0.2 s calibration is real time spent outside the core.
  const double ratio = real_s / wire_s;
  figures.push_back({name,
                     format("%.3f (%.2f s real, wire %.2f s; %.1f simulated MHz)", ratio, real_s,
                            wire_s, simulated_s * kCoreHz / 1e6 / real_s),
                     "< 1", verdict_of(ratio < 1.0)});
}

}  // namespace lpt::bench

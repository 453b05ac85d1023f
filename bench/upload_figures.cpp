// Figures 4 (platform calls), 5 (peak memory) and 6 (scale).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "bench/child_process.h"
#include "bench/process_figures.h"
#include "bench/timing.h"

namespace lpt::bench {

namespace {

constexpr std::int64_t kMiB = 1024 * kKiB;

struct Upload {
  std::int64_t bytes = 0;
  std::map<std::string, std::int64_t> fields;
  std::int64_t max_rss_kib = 0;
  bool ran = false;
};

Upload result_of(ProcessRun run, std::int64_t bytes) {
  Upload result;
  result.bytes = bytes;
  result.fields = parse_fields(run.output);
  result.max_rss_kib = run.max_rss_kib;
  result.ran = run.exit_status == 0 && result.fields.count("status");
  return result;
}

/// The CPU time a byte, median over the run's segments, in nanoseconds.
double ns_per_byte(const Upload& run) {
  auto found = run.fields.find("segment_ps");
  return found == run.fields.end() ? 0.0 : static_cast<double>(found->second) / 1000.0;
}

/// A byte's time over the reference exchange's time beside it (median).
double relative_cost(const Upload& run) {
  auto found = run.fields.find("ratio_ppm");
  return found == run.fields.end() ? 0.0 : static_cast<double>(found->second) / 1e6;
}

/// An upload of a sparse file of `bytes`, alone.
Upload upload(ScratchDir& scratch, const ProcessFigureSetup& setup, std::int64_t bytes) {
  const std::string path = scratch.sparse_file("sparse-" + std::to_string(bytes) + ".bin", bytes);
  Upload result = result_of(run_process(upload_command(setup, path)), bytes);
  std::remove(path.c_str());
  return result;
}

std::string size_text(std::int64_t bytes) {
  if (bytes % (1024 * kMiB) == 0)
    return format("%lld GiB", static_cast<long long>(bytes / (1024 * kMiB)));
  if (bytes % kMiB == 0) return format("%lld MiB", static_cast<long long>(bytes / kMiB));
  if (bytes % kKiB == 0) return format("%lld KiB", static_cast<long long>(bytes / kKiB));
  return format("%lld B", static_cast<long long>(bytes));
}

/// Whether every count of the transfer is what one exchange per step and
/// the progress points give; `why` names the first that is not.
bool counts_as_expected(const Upload& run, std::string& why) {
  const std::int64_t n = run.bytes;
  const std::int64_t points = progress_points(n);
  auto field = [&](const char* key) {
    auto found = run.fields.find(key);
    return found == run.fields.end() ? -1 : found->second;
  };
  const struct {
    const char* key;
    std::int64_t expected;
  } rules[] = {
      {"status", 0},
      {"writes", 24 * (n + 1)},
      {"reads", 8 * (n + 1)},
      {"byte_reads", n + 1},
      {"length_calls", 1 + points},
      {"key_polls", points},
      {"console_calls", 3 * points + 4},
      {"clock_reads", 0},
  };
  for (const auto& rule : rules) {
    if (field(rule.key) != rule.expected) {
      why = format("%s: %s %lld, expected %lld", size_text(n).c_str(), rule.key,
                   static_cast<long long>(field(rule.key)), static_cast<long long>(rule.expected));
      return false;
    }
  }
  return true;
}

}  // namespace

void add_upload_figures(ScratchDir& scratch, const ProcessFigureSetup& setup,
                        std::vector<Figure>& figures) {
  const std::int64_t largest = setup.largest_file;
  const std::int64_t middle = 64 * kMiB;
  // The sizes taken in turn (1 MiB, 64 MiB, 1 MiB, 64 MiB, 1 MiB, the
  // largest, 1 MiB), so that the machine's drift meets them alike and one
  // slow run of any cannot move a median far.
  constexpr int kMiddleRepeats = 2;

  std::vector<Upload> runs;
  runs.push_back(upload(scratch, setup, kKiB));
  const Upload tiny = runs.back();
  std::vector<double> small_ns, small_cost, mid_ns, mid_cost;
  auto small_run = [&] {
    runs.push_back(upload(scratch, setup, kMiB));
    small_ns.push_back(ns_per_byte(runs.back()));
    small_cost.push_back(relative_cost(runs.back()));
  };
  for (int i = 0; i < kMiddleRepeats; ++i) {
    small_run();
    runs.push_back(upload(scratch, setup, middle));
    mid_ns.push_back(ns_per_byte(runs.back()));
    mid_cost.push_back(relative_cost(runs.back()));
  }
  small_run();
  const Upload small = runs.back();
  std::fprintf(stderr, "lptsend-bench: uploading %s at ips_count 0...\n",
               size_text(largest).c_str());
  const std::int64_t started = wall_ns();
  const Upload large = upload(scratch, setup, largest);
  const double large_seconds = static_cast<double>(wall_ns() - started) * 1e-9;
  runs.push_back(large);
  small_run();

  for (const Upload& run : runs) {
    if (!run.ran) {
      figures.push_back({"4-6 uploads at ips_count 0", size_text(run.bytes) + ": the helper failed",
                         "runs", Verdict::NotMet});
      return;
    }
  }

  // Figure 4: the calls of the byte path, counted by the stand-ins.
  std::string why;
  bool all_counts = true;
  for (const Upload& run : runs) all_counts = all_counts && counts_as_expected(run, why);
  figures.push_back({"4a port accesses per exchange",
                     all_counts ? "24 writes, 8 reads, for every size" : why, "24 writes, 8 reads",
                     verdict_of(all_counts)});
  figures.push_back(
      {"4b other service calls",
       all_counts ? "per byte: 1 read_next_byte; per progress point: 1 file_length, 1 poll_key, "
                    "3 console; clock 0"
                  : why,
       "nothing else per byte", verdict_of(all_counts)});

  // Figure 5: peak resident memory.
  const double rss[3] = {static_cast<double>(tiny.max_rss_kib) / 1024.0,
                         static_cast<double>(small.max_rss_kib) / 1024.0,
                         static_cast<double>(large.max_rss_kib) / 1024.0};
  const double rss_max = std::max({rss[0], rss[1], rss[2]});
  const double rss_spread = rss_max - std::min({rss[0], rss[1], rss[2]});
  figures.push_back(
      {"5 peak RSS 1 KiB / 1 MiB / " + size_text(largest),
       format("%.2f / %.2f / %.2f MiB (spread %.2f MiB)", rss[0], rss[1], rss[2], rss_spread),
       "spread <= 1 MiB, all < 8 MiB", verdict_of(rss_spread <= 1.0 && rss_max < 8.0)});

  // Figure 6: time per byte as the file grows, each size as a multiple of
  // the reference exchange timed beside it; and N + 1 exchanges each.
  const double base = median(small_cost);
  const double mid_ratio = median(mid_cost) / base;
  const double large_ratio = relative_cost(large) / base;
  const auto [small_low, small_high] = std::minmax_element(small_cost.begin(), small_cost.end());
  const bool flat = std::abs(mid_ratio - 1.0) <= 0.10 && std::abs(large_ratio - 1.0) <= 0.10;
  figures.push_back(
      {"6a a byte 1 MiB / 64 MiB / " + size_text(largest),
       format("x%.3f / x%.3f of 1 MiB (1 MiB runs x%.3f to x%.3f of their median; %.0f / %.0f / "
              "%.0f ns; %s took %.0f s)",
              mid_ratio, large_ratio, *small_low / base, *small_high / base, median(small_ns),
              median(mid_ns), ns_per_byte(large), size_text(largest).c_str(), large_seconds),
       "within 10 %", verdict_of(flat)});
  // Figure 4a's counts already hold every run to 24 (N + 1) writes; what
  // this adds is that the largest run goes past 16,777,216.
  figures.push_back(
      {"6b exchanges",
       all_counts ? format("N + 1 each, %lld for %s", static_cast<long long>(largest + 1),
                           size_text(largest).c_str())
                  : why,
       "exactly N + 1, past 16,777,216", verdict_of(all_counts && largest > 16'777'216)});
}

}  // namespace lpt::bench

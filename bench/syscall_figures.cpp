// Figure 4's system calls, counted by strace on two sizes: what the larger
// file costs beyond the smaller one, call by call.

#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "bench/child_process.h"
#include "bench/process_figures.h"

namespace lpt::bench {

namespace {

constexpr std::int64_t kBuffer = 64 * kKiB;  // the disk files' read-ahead
const std::set<std::string> kStatCalls = {"fstat", "newfstatat", "statx"};

using Calls = std::map<std::string, std::int64_t>;

/// The calls the larger run made beyond the smaller one, by name (only the
/// names whose count differs).
Calls difference(const Calls& smaller, const Calls& larger) {
  Calls extra;
  std::set<std::string> names;
  for (const auto& [name, count] : smaller) names.insert(name);
  for (const auto& [name, count] : larger) names.insert(name);
  for (const std::string& name : names) {
    const auto count_in = [&](const Calls& calls) {
      auto found = calls.find(name);
      return found == calls.end() ? std::int64_t{0} : found->second;
    };
    if (count_in(larger) != count_in(smaller)) extra[name] = count_in(larger) - count_in(smaller);
  }
  return extra;
}

std::string calls_text(const Calls& calls) {
  std::string text;
  for (const auto& [name, count] : calls) {
    text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  return text.empty() ? "none" : text;
}

struct Pair {
  Calls extra;
  std::int64_t extra_bytes = 0;
  bool ran = false;
};

using Command = std::function<std::vector<std::string>(const std::string& path)>;

/// Runs `command` under strace on a sparse file of each size.
Pair count_pair(ScratchDir& scratch, const std::string& tag, std::int64_t smaller,
                std::int64_t larger, const Command& command, const std::vector<std::string>& env) {
  Calls counted[2];
  const std::int64_t sizes[2] = {smaller, larger};
  for (int i = 0; i < 2; ++i) {
    const std::string path = scratch.sparse_file(tag + std::to_string(sizes[i]) + ".bin", sizes[i]);
    counted[i] = count_system_calls(command(path), env, scratch.path() + "/strace-" + tag + ".txt");
    std::remove(path.c_str());
  }
  Pair pair;
  pair.ran = !counted[0].empty() && !counted[1].empty();
  pair.extra = difference(counted[0], counted[1]);
  pair.extra_bytes = larger - smaller;
  return pair;
}

}  // namespace

void add_system_call_figures(ScratchDir& scratch, const ProcessFigureSetup& setup,
                             std::vector<Figure>& figures) {
  if (!setup.count_system_calls) return;

  // In-process at ips_count 0: 16 MiB more are 256 buffers and 65536
  // progress points more, and must cost nothing else. --plain: without the
  // timing references, whose clock readings are no part of the upload.
  const std::int64_t small = kKiB;
  const std::int64_t large = small + 256 * kBuffer;
  Pair helper = count_pair(scratch, "helper-", small, large,
                           [&](const std::string& path) {
                             std::vector<std::string> command = upload_command(setup, path);
                             command.push_back("--plain");
                             return command;
                           },
                           {});
  if (!helper.ran) {
    figures.push_back({"4c system calls, in-process", "strace did not run", "", Verdict::NotMet});
  } else {
    const std::int64_t buffers = helper.extra_bytes / kBuffer;
    const std::int64_t points = progress_points(large) - progress_points(small);
    bool met = true;
    for (const auto& [name, count] : helper.extra) {
      const bool expected =
          (name == "read" && count == buffers) || (kStatCalls.count(name) && count == points);
      met = met && expected;
    }
    met = met && helper.extra.count("read");
    figures.push_back({"4c system calls, in-process +16 MiB",
                       calls_text(helper.extra) + format(" (%lld buffers, %lld progress points)",
                                                         static_cast<long long>(buffers),
                                                         static_cast<long long>(points)),
                       "read 1 a buffer, stat 1 a progress point, nothing else", verdict_of(met)});
  }

  // The real program on the simulated device, at this machine's
  // calibration: 64 KiB more (one buffer, 256 progress points).
  const std::int64_t program_large = small + kBuffer;
  std::fprintf(stderr, "lptsend-bench: strace of %s on %lld and %lld bytes...\n",
               setup.program.c_str(), static_cast<long long>(small),
               static_cast<long long>(program_large));
  Pair program = count_pair(scratch, "program-", small, program_large,
                            [&](const std::string& path) {
                              return std::vector<std::string>{setup.program, path};
                            },
                            {"LPTSEND_PORT=sim"});
  if (!program.ran) {
    figures.push_back({"4d system calls, lptsend", "strace did not run", "", Verdict::NotMet});
    return;
  }
  const std::int64_t points = progress_points(program_large) - progress_points(small);
  std::int64_t total = 0;
  for (const auto& [name, count] : program.extra) total += count;
  const double per_byte = static_cast<double>(total) / static_cast<double>(program.extra_bytes);
  figures.push_back({"4d system calls, lptsend +64 KiB",
                     calls_text(program.extra) + format(" (%lld progress points; %.4f a byte)",
                                                        static_cast<long long>(points), per_byte),
                     "none per byte", verdict_of(per_byte < 1.0 / 16)});
}

}  // namespace lpt::bench

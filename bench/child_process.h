#pragma once
// Programs the benchmark runs in processes of their own: the one-upload
// helper (peak memory), and runs under strace (system calls).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lpt::bench {

struct ProcessRun {
  /// The exit status, or -1 when the process did not exit normally.
  int exit_status = -1;
  /// Its standard output, when captured.
  std::string output;
  /// Peak resident memory (getrusage ru_maxrss) in KiB.
  std::int64_t max_rss_kib = 0;
};

/// Runs `argv` (argv[0] looked up in PATH) with standard input from
/// /dev/null, standard error inherited, and standard output captured or, with
/// `capture` false, sent to /dev/null. `extra_env` ("NAME=VALUE") is added
/// to the environment. Aborts with a message when the program cannot start.
ProcessRun run_process(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env = {}, bool capture = true);

/// Runs `argv` as run_process does (output to /dev/null) under
/// `strace -c -f`, following every thread and child, and gives the calls per
/// system call name. `summary_path` receives strace's table. An empty map
/// when strace fails or cannot start (said on standard error).
std::map<std::string, std::int64_t> count_system_calls(const std::vector<std::string>& argv,
                                                       const std::vector<std::string>& extra_env,
                                                       const std::string& summary_path);

/// The numbers of a "key=value key=value" line; a key without a number is
/// left out.
std::map<std::string, std::int64_t> parse_fields(const std::string& line);

}  // namespace lpt::bench

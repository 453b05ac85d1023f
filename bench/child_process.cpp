#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lpt::bench {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  std::fprintf(stderr, "lptsend-bench: %s: %s\n", what.c_str(), std::strerror(error));
  std::exit(2);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

/// run_process. When the program cannot start: a message, then with
/// `must_start` the end of the benchmark (status 2), without a run whose
/// exit_status is -1.
ProcessRun spawn_and_wait(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env, bool capture,
                          bool must_start) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), extra_env.begin(), extra_env.end());

  int pipe_ends[2] = {-1, -1};
  if (capture && pipe2(pipe_ends, O_CLOEXEC) != 0) fail("making a pipe", errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }

  pid_t pid = 0;
  auto argv_pointers = pointers(arguments);
  auto env_pointers = pointers(environment);
  const int spawned = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr,
                                   argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    if (must_start) fail("starting " + arguments[0], spawned);
    std::fprintf(stderr, "lptsend-bench: starting %s: %s\n", arguments[0].c_str(),
                 std::strerror(spawned));
    if (capture) {
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    }
    return {};
  }

  ProcessRun run;
  if (capture) {
    close(pipe_ends[1]);
    char block[4096];
    for (;;) {
      const ssize_t count = read(pipe_ends[0], block, sizeof block);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      run.output.append(block, static_cast<std::size_t>(count));
    }
    close(pipe_ends[0]);
  }

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("waiting for " + arguments[0], errno);
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_rss_kib = usage.ru_maxrss;
  return run;
}

}  // namespace

ProcessRun run_process(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env, bool capture) {
  return spawn_and_wait(argv, extra_env, capture, true);
}

std::map<std::string, std::int64_t> count_system_calls(const std::vector<std::string>& argv,
                                                       const std::vector<std::string>& extra_env,
                                                       const std::string& summary_path) {
  std::vector<std::string> traced = {"strace", "-c", "-f", "-o", summary_path};
  traced.insert(traced.end(), argv.begin(), argv.end());
  std::map<std::string, std::int64_t> calls;
  if (spawn_and_wait(traced, extra_env, false, false).exit_status < 0) return calls;

  // Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  std::ifstream summary(summary_path);
  std::string line;
  while (std::getline(summary, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || words[0] == "%" || words[0][0] == '-' || words.back() == "total")
      continue;
    calls[words.back()] += std::strtoll(words[3].c_str(), nullptr, 10);
  }
  return calls;
}

std::map<std::string, std::int64_t> parse_fields(const std::string& line) {
  std::map<std::string, std::int64_t> fields;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) continue;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str() + equals + 1, &end, 10);
    if (end != word.c_str() + equals + 1) fields[word.substr(0, equals)] = value;
  }
  return fields;
}

}  // namespace lpt::bench

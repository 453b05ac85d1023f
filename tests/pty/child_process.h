#pragma once
// Starting a program under test: its command line, its environment, and how
// it ended; and the few system calls the harness shares.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pty/unique_fd.h"

namespace lpt::pty {

using Duration = std::chrono::milliseconds;

/// How long a wait of the harness lasts before it gives up and fails.
inline constexpr Duration kDefaultTimeout{5000};

/// How long output is still read after a program has ended, at most: a
/// descendant that keeps writing to its terminal or pipes must not keep a
/// wait going.
inline constexpr Duration kDrainLimit{2000};

/// What to run. The program sees a small, fixed environment (see
/// child_environment), not the test's own.
struct ProgramSpec {
  explicit ProgramSpec(std::string program_path, std::vector<std::string> program_arguments = {})
      : path(std::move(program_path)), arguments(std::move(program_arguments)) {}

  /// Sets `name` to `value` in the program's environment.
  ProgramSpec& set_env(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  /// Removes `name` from the program's environment.
  ProgramSpec& unset_env(std::string name) {
    environment.emplace_back(std::move(name), std::nullopt);
    return *this;
  }
  ProgramSpec& in_directory(std::string directory) {
    working_directory = std::move(directory);
    return *this;
  }

  /// Path of the executable; also its argv[0].
  std::string path;
  /// argv[1] onwards, passed as they are (any bytes but NUL).
  std::vector<std::string> arguments;
  /// Applied over the base environment in order: a value sets the variable,
  /// std::nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  /// Directory the program starts in; empty: the test's own.
  std::string working_directory;
};

/// The base environment: PATH, HOME, TMPDIR and the sanitizers' *_OPTIONS as
/// the test has them, TERM=xterm-256color, LANG=C.UTF-8, LC_ALL=C.UTF-8;
/// then `spec.environment`. Entries are "NAME=value".
std::vector<std::string> child_environment(const ProgramSpec& spec);

/// How a program ended: an exit status, or the signal that killed it.
struct ProgramEnd {
  enum class Kind { Exited, Signaled };
  Kind kind = Kind::Exited;
  /// The exit status (0 to 255) or the signal's number.
  int value = 0;

  static ProgramEnd exited(int status) { return {Kind::Exited, status}; }
  static ProgramEnd signaled(int signal_number) { return {Kind::Signaled, signal_number}; }
  /// From a waitpid status of a child that has ended.
  static ProgramEnd from_wait_status(int wait_status);

  bool operator==(const ProgramEnd&) const = default;
  /// "exit status 5" or "killed by signal 9 (Killed)".
  std::string describe() const;
};
void PrintTo(const ProgramEnd& end, std::ostream* out);

/// argv and envp built before fork, so the child only makes
/// async-signal-safe calls between fork and exec.
class PreparedExec {
 public:
  explicit PreparedExec(const ProgramSpec& spec);
  PreparedExec(const PreparedExec&) = delete;
  PreparedExec& operator=(const PreparedExec&) = delete;

  /// In the child after fork: default signal dispositions and an empty
  /// signal mask, the working directory, then execve. On failure writes the
  /// reason to standard error and ends with status 127. Never returns.
  [[noreturn]] void exec_in_child() const;

 private:
  std::string path_;
  std::string working_directory_;
  std::vector<std::string> argument_storage_;
  std::vector<std::string> environment_storage_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

/// Reaps `pid` if it has ended, without waiting. Throws std::system_error if
/// waitpid fails.
std::optional<ProgramEnd> reap_if_ended(pid_t pid);

/// Ends `pid` with SIGKILL and reaps it; for clean-up, errors ignored.
void kill_and_reap(pid_t pid);

/// Throws std::system_error naming `what` for the current errno.
[[noreturn]] void throw_errno(const std::string& what);

/// A new pipe, both ends close-on-exec. Throws std::system_error.
void make_pipe(UniqueFd& read_end, UniqueFd& write_end);

/// Every byte of the file at `path`; std::nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace lpt::pty

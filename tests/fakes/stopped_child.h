#pragma once
// A test body that must be stopped and continued for real: Ctrl+Z handling.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/linux/signals/emergency.h"

namespace lpt::testing {

/// Runs `before`, a stop request (SIGTSTP recorded by the program's handlers
/// and acted on at a check point) and `after` in a forked child, and
/// continues the child once it has stopped. The child has a process group
/// of its own with its parent outside it: a stop signal to an orphaned group
/// (as under CI) would be discarded. True when the child stopped, was
/// continued, and both parts returned true.
inline ::testing::AssertionResult passes_across_stop_and_continue(
    const std::function<bool()>& before, const std::function<bool()>& after) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    (void)::setpgid(0, 0);
    for (int signal_number : {SIGTSTP, SIGCONT}) (void)::signal(signal_number, SIG_DFL);
    install_signal_handlers();
    bool ok = before();
    (void)::raise(SIGTSTP);      // recorded by the handler
    act_on_stop_and_continue();  // the check point: stops here until continued
    ok = after() && ok;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
    (void)::kill(child, SIGKILL);
    (void)::waitpid(child, &status, 0);
    return ::testing::AssertionFailure() << "the child did not stop";
  }
  if (::kill(child, SIGCONT) != 0 || ::waitpid(child, &status, 0) != child) {
    return ::testing::AssertionFailure() << "the child could not be continued";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << "the child's checks failed";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lpt::testing

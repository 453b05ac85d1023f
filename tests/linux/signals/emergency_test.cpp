#include "platform/linux/signals/emergency.h"

#include <gtest/gtest.h>

#include <fenv.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace lpt {
namespace {

/// Writes its context, a C string, to standard error (async-signal-safe).
void say(void* text) {
  const char* message = static_cast<const char*>(text);
  (void)!write(STDERR_FILENO, message, std::strlen(message));
}

/// Appends its context, a character, to `order`; not for handlers.
std::string order;
void note(void* letter) { order += *static_cast<const char*>(letter); }

/// Signals the test runner may have set to be ignored are put back to their
/// default, so the handlers get installed in the child.
void reset_signals() {
  for (int signal_number : recorded_signals()) (void)signal(signal_number, SIG_DFL);
}

TEST(EmergencyActions, RunNewestFirstAndRemovedOnesDoNot) {
  order.clear();
  static const char a = 'a', b = 'b', c = 'c';
  int first = register_emergency_action(note, const_cast<char*>(&a));
  int second = register_emergency_action(note, const_cast<char*>(&b));
  int third = register_emergency_action(note, const_cast<char*>(&c));
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_GE(third, 0);
  unregister_emergency_action(second);
  run_emergency_actions();
  EXPECT_EQ(order, "ca");

  // A freed slot is reused, and the new action counts as the newest.
  int fourth = register_emergency_action(note, const_cast<char*>(&b));
  ASSERT_GE(fourth, 0);
  order.clear();
  run_emergency_actions();
  EXPECT_EQ(order, "bca");

  for (int handle : {first, third, fourth}) unregister_emergency_action(handle);
  unregister_emergency_action(-1);  // allowed, does nothing
  order.clear();
  run_emergency_actions();
  EXPECT_EQ(order, "");
}

TEST(EmergencyActions, TableHoldsSixteenActionsEach) {
  static const char x = 'x';
  for (auto [add, remove] : {std::pair{&register_emergency_action, &unregister_emergency_action},
                             std::pair{&register_stop_action, &unregister_stop_action},
                             std::pair{&register_resume_action, &unregister_resume_action}}) {
    std::vector<int> handles;
    for (int handle; (handle = add(note, const_cast<char*>(&x))) >= 0;) handles.push_back(handle);
    EXPECT_EQ(handles.size(), 16u);
    for (int handle : handles) remove(handle);
    int again = add(note, const_cast<char*>(&x));
    EXPECT_GE(again, 0);
    remove(again);
  }
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, IsOnlyRecordedAndASecondOneRunsTheActionsAndExitsWith128PlusTheFirst) {
  const int signal_number = GetParam();
  EXPECT_EXIT(
      {
        reset_signals();
        register_emergency_action(say, const_cast<char*>("older\n"));
        register_emergency_action(say, const_cast<char*>("newer\n"));
        install_signal_handlers();
        raise(signal_number);
        if (recorded_ending_signal() != signal_number) _exit(97);
        say(const_cast<char*>("recorded\n"));
        // The run is stuck: a second signal is the last resort.
        raise(signal_number == SIGTERM ? SIGINT : SIGTERM);
        _exit(99);  // not reached when the handler ends the process
      },
      ::testing::ExitedWithCode(128 + signal_number), "^recorded\nnewer\nolder\n$");
}

// Every signal whose default would end the process, the core-dumping
// SIGQUIT, SIGXCPU, SIGXFSZ and SIGSYS among them, ends it in order instead.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
                                           SIGPWR, SIGSYS, SIGRTMIN + 1),
                         [](const ::testing::TestParamInfo<int>& parameter) {
                           const char* name = sigabbrev_np(parameter.param);
                           return name != nullptr ? std::string(name)
                                                  : "RT" + std::to_string(parameter.param);
                         });

// Real faults of the program, each as the processor raises it.
void write_to_a_page_that_allows_none() {
  auto* page = static_cast<volatile int*>(
      mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  *page = 1;
}
void read_past_a_mapped_file() {
  const int fd = memfd_create("empty", 0);  // size 0: every page is past its end
  auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  (void)page[0];
}
void divide_by_zero() {
  (void)feenableexcept(FE_DIVBYZERO);
  static volatile double zero = 0.0;
  static volatile double quotient = 0.0;
  quotient = quotient + 1.0 / zero;
}
void trap() { __builtin_trap(); }
[[noreturn]] void throws() { throw std::bad_alloc(); }
void throws_through_noexcept() noexcept {
  static void (*volatile thrower)() = throws;
  thrower();
}

/// The signal that kills a child doing `fault` with no handler of ours; 0
/// when it was not killed by one.
int signal_of_bare(void (*fault)()) {
  const pid_t child = fork();
  if (child == 0) {
    for (int signal_number : fatal_signals()) (void)signal(signal_number, SIG_DFL);
    struct rlimit no_core {};
    (void)setrlimit(RLIMIT_CORE, &no_core);
    fault();
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return 0;
  return WTERMSIG(status);
}

TEST(FatalSignals, AFaultRunsTheEmergencyActionsOnceAndEndsByTheSignalItself) {
  const struct {
    const char* what;
    void (*fault)();
    int signal_number;  // 0: the one a bare process dies of (the trap's is the processor's)
  } cases[] = {
      {"a write to a page that allows none", write_to_a_page_that_allows_none, SIGSEGV},
      {"a read past the end of a mapped file", read_past_a_mapped_file, SIGBUS},
      {"a division by zero that traps", divide_by_zero, SIGFPE},
      {"a trap instruction", trap, 0},
      {"an exception nothing catches", throws_through_noexcept, SIGABRT},
      {"abort()", [] { std::abort(); }, SIGABRT},
      {"SIGTRAP sent", [] { (void)raise(SIGTRAP); }, SIGTRAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int expected = c.signal_number != 0 ? c.signal_number : signal_of_bare(c.fault);
    ASSERT_NE(std::find(fatal_signals().begin(), fatal_signals().end(), expected),
              fatal_signals().end())
        << expected;
    EXPECT_EXIT(
        {
          reset_signals();
          struct rlimit no_core {};
          (void)setrlimit(RLIMIT_CORE, &no_core);
          register_emergency_action(say, const_cast<char*>("older\n"));
          register_emergency_action(say, const_cast<char*>("newer\n"));
          install_signal_handlers();
          c.fault();
          _exit(99);
        },
        ::testing::KilledBySignal(expected), "newer\nolder\n$");
  }
}

TEST(SignalHandlers, AStopIsActedOnAtTheCheckPointAndAContinueAloneRunsTheResumeActions) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, with its parent outside it: a stop
    // signal to an orphaned group would be discarded.
    setpgid(0, 0);
    reset_signals();
    close(channel[0]);
    static int out;
    out = channel[1];
    auto send = [](void* letter) { (void)!write(out, letter, 1); };
    register_emergency_action(send, const_cast<char*>("E"));  // never at a stop
    register_stop_action(send, const_cast<char*>("S"));
    register_resume_action(send, const_cast<char*>("R"));
    install_signal_handlers();
    raise(SIGTSTP);  // only recorded: the process goes on
    (void)!write(out, stop_or_continue_recorded() ? "T" : "-", 1);
    act_on_stop_and_continue();  // the check point: stops here
    (void)!write(out, "C", 1);
    // Stopped and continued from outside: only the continue is recorded.
    while (!stop_or_continue_recorded()) (void)poll(nullptr, 0, 5);
    act_on_stop_and_continue();
    (void)!write(out, "D", 1);
    // Both continues counted, for the calibration that must know of them.
    const char continues = static_cast<char>('0' + continues_seen());
    (void)!write(out, &continues, 1);
    act_on_stop_and_continue();  // nothing left to act on
    _exit(recorded_ending_signal() == 0 ? 0 : 1);
  }
  close(channel[1]);
  auto read_some = [&] {
    char bytes[8];
    ssize_t count = read(channel[0], bytes, sizeof bytes);
    return count > 0 ? std::string(bytes, static_cast<std::size_t>(count)) : std::string();
  };
  auto read_until = [&](std::size_t size) {
    std::string got;
    while (got.size() < size) {
      const std::string more = read_some();
      if (more.empty()) break;
      got += more;
    }
    return got;
  };

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_EQ(read_until(2), "TS");  // the terminal was given back before the stop

  ASSERT_EQ(kill(child, SIGCONT), 0);
  EXPECT_EQ(read_until(2), "RC");  // the program's mode back once, then it went on
  ASSERT_EQ(kill(child, SIGSTOP), 0);
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(kill(child, SIGCONT), 0);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_until(3), "RD2") << "the modes put back after a stop from outside";
  EXPECT_EQ(read_some(), "");
  close(channel[0]);
}

}  // namespace
}  // namespace lpt

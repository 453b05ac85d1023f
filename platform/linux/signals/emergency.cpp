#include "platform/linux/signals/emergency.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <vector>

#include "platform/run_end.h"

namespace lpt {

namespace {

constexpr int kTableSize = 16;

/// One registered action. `serial` is 0 while the slot is free; otherwise it
/// orders the registrations (higher is newer). A handler that interrupts a
/// registration sees the slot either free or complete: the action and its
/// context are stored before the serial, and the serial is cleared first on
/// removal.
struct Slot {
  std::atomic<EmergencyAction> action{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<unsigned> serial{0};
};
static_assert(std::atomic<EmergencyAction>::is_always_lock_free);
static_assert(std::atomic<void*>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

struct Table {
  Slot slots[kTableSize];
  std::atomic<unsigned> last_serial{0};
};

// Globals because the signal handlers need them.
Table emergency_table;
Table stop_table;
Table resume_table;
/// What the handlers recorded: the first terminating signal's number (0:
/// none yet), a stop request, a continue.
std::atomic<int> ending_signal{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> continued{false};
std::atomic<long> continue_count{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

/// Built once, before the first handler is installed; read-only after.
struct SignalLists {
  SignalLists() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS}) {
      terminating.push_back(signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
      terminating.push_back(signal_number);
    }
    recorded = terminating;
    recorded.push_back(SIGTSTP);
    recorded.push_back(SIGCONT);
  }
  std::vector<int> terminating;
  std::vector<int> recorded;
};

const SignalLists& signal_lists() {
  static const SignalLists lists;
  return lists;
}

int register_in(Table& table, EmergencyAction action, void* context) {
  if (action == nullptr) return -1;
  for (int index = 0; index < kTableSize; ++index) {
    Slot& slot = table.slots[index];
    if (slot.serial.load() != 0) continue;
    slot.action.store(action);
    slot.context.store(context);
    slot.serial.store(table.last_serial.fetch_add(1) + 1);
    return index;
  }
  return -1;
}

void unregister_in(Table& table, int handle) {
  if (handle < 0 || handle >= kTableSize) return;
  Slot& slot = table.slots[handle];
  slot.serial.store(0);
  slot.action.store(nullptr);
  slot.context.store(nullptr);
}

/// Runs the table's actions newest first (or oldest first), without
/// allocating: each round picks the next serial in order.
void run_in(Table& table, bool newest_first) {
  unsigned bound = newest_first ? ~0u : 0u;
  for (;;) {
    int chosen = -1;
    unsigned chosen_serial = 0;
    for (int index = 0; index < kTableSize; ++index) {
      unsigned serial = table.slots[index].serial.load();
      if (serial == 0) continue;
      bool in_range = newest_first ? serial < bound : serial > bound;
      bool better = chosen < 0 || (newest_first ? serial > chosen_serial : serial < chosen_serial);
      if (in_range && better) {
        chosen = index;
        chosen_serial = serial;
      }
    }
    if (chosen < 0) return;
    bound = chosen_serial;
    Slot& slot = table.slots[chosen];
    EmergencyAction action = slot.action.load();
    void* context = slot.context.load();
    if (action != nullptr && slot.serial.load() == chosen_serial) action(context);
  }
}

/// `handler` for `signal_number`, run with `blocked` and `also_blocked` held
/// back (and the signal itself).
void set_handler(int signal_number, void (*handler)(int), std::span<const int> blocked,
                 std::initializer_list<int> also_blocked = {}) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : blocked) sigaddset(&action.sa_mask, other);
  for (int other : also_blocked) sigaddset(&action.sa_mask, other);
  // No SA_RESTART: a signal ends a blocked read, write or poll with EINTR,
  // and the caller's check point acts on it.
  action.sa_flags = 0;
  (void)sigaction(signal_number, &action, nullptr);  // fails only for an invalid signal
}

bool is_ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void on_terminating_signal(int signal_number) {
  int first = 0;
  if (ending_signal.compare_exchange_strong(first, signal_number)) return;
  // An earlier one is still unfinished: the run is stuck somewhere.
  run_in(emergency_table, true);
  _exit(signal_exit_status(first));
}

/// Set by the first fault: its actions run once, even when another thread
/// or a fault inside them comes too.
std::atomic<bool> fault_handled{false};

/// The last resort for a fault of the program (or SIGABRT, SIGTRAP): the
/// emergency actions, then the signal's own default, re-raised. Never
/// returns: after a real fault the instruction would only fault again.
void on_fatal_signal(int signal_number) {
  if (!fault_handled.exchange(true)) run_in(emergency_table, true);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  (void)pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  (void)raise(signal_number);
  // Not reached for a default that ends the process; a signal ignored
  // meanwhile by nobody but the kernel still must not return.
  _exit(signal_exit_status(signal_number));
}

/// A stack for the fault handler, so that a stack overflow (SIGSEGV on
/// the exhausted stack) still gets its last resort.
alignas(16) char fault_stack[64 * 1024];

void install_fault_handlers() {
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  alternate.ss_flags = 0;
  const bool on_own_stack = sigaltstack(&alternate, nullptr) == 0;
  for (int signal_number : fatal_signals()) {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (int other : recorded_signals()) sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGTTOU);
    // SA_RESETHAND and SA_NODEFER: a fault inside the actions ends the
    // process by the default at once.
    const unsigned flags = static_cast<unsigned>(SA_RESETHAND) | static_cast<unsigned>(SA_NODEFER) |
                           (on_own_stack ? static_cast<unsigned>(SA_ONSTACK) : 0u);
    action.sa_flags = static_cast<int>(flags);
    (void)sigaction(signal_number, &action, nullptr);
  }
  // An exception nothing catches: the lines, the terminal and the save
  // file first, then abort() (SIGABRT, whose handler finds them done).
  std::set_terminate([] {
    if (!fault_handled.exchange(true)) run_in(emergency_table, true);
    std::abort();
  });
}

void on_stop_signal(int) { stop_requested.store(true); }

void on_continue_signal(int) {
  continue_count.fetch_add(1);
  continued.store(true);
}

void install_stop_handler() { set_handler(SIGTSTP, on_stop_signal, recorded_signals()); }

/// Stops the process as SIGTSTP's default action would, and returns once it
/// is continued (at once when the kernel discards the stop: an orphaned
/// process group never stops).
void stop_with_default_action() {
  struct sigaction default_action {
  }, ours{};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(SIGTSTP, &default_action, &ours);
  sigset_t stop_only, previous;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  (void)pthread_sigmask(SIG_UNBLOCK, &stop_only, &previous);
  (void)raise(SIGTSTP);  // delivered before raise returns: the stop is here
  (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  (void)sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace

SignalsBlocked::SignalsBlocked(std::span<const int> signals) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : signals) sigaddset(&held, signal_number);
  (void)pthread_sigmask(SIG_BLOCK, &held, &previous_);  // fails only for a bad argument
}

SignalsBlocked::~SignalsBlocked() {
  const int saved_errno = errno;
  (void)pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved_errno;
}

int register_emergency_action(EmergencyAction action, void* context) {
  return register_in(emergency_table, action, context);
}

void unregister_emergency_action(int handle) { unregister_in(emergency_table, handle); }

void run_emergency_actions() { run_in(emergency_table, true); }

int register_stop_action(EmergencyAction action, void* context) {
  return register_in(stop_table, action, context);
}

void unregister_stop_action(int handle) { unregister_in(stop_table, handle); }

int register_resume_action(EmergencyAction action, void* context) {
  return register_in(resume_table, action, context);
}

void unregister_resume_action(int handle) { unregister_in(resume_table, handle); }

void install_signal_handlers() {
  // A signal that was ignored when the program started stays ignored, as
  // nohup and shells without job control expect.
  for (int signal_number : terminating_signals()) {
    if (is_ignored(signal_number)) continue;
    set_handler(signal_number, on_terminating_signal, recorded_signals(), {SIGTTOU});
  }
  if (!is_ignored(SIGTSTP)) install_stop_handler();
  set_handler(SIGCONT, on_continue_signal, {});
  install_fault_handlers();
  // A reader of the output that goes away (`lptsend F | head`) must not end
  // an upload halfway with the port claimed: the console sees EPIPE instead,
  // stops writing, and the upload runs to its end.
  set_handler(SIGPIPE, SIG_IGN, {});
}

std::span<const int> terminating_signals() { return signal_lists().terminating; }

std::span<const int> recorded_signals() { return signal_lists().recorded; }

std::span<const int> fatal_signals() {
  static constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
  return kFatal;
}

int recorded_ending_signal() { return ending_signal.load(); }

long continues_seen() { return continue_count.load(); }

bool stop_or_continue_recorded() {
  return stop_requested.load(std::memory_order_relaxed) ||
         continued.load(std::memory_order_relaxed);
}

void act_on_stop_and_continue() {
  // SIGTTOU held: giving the terminal its modes back must not stop the
  // process when the shell has put it in the background meanwhile.
  const SignalsBlocked no_terminal_stop({SIGTTOU});
  if (stop_requested.exchange(false)) {
    run_in(stop_table, true);
    stop_with_default_action();
    continued.store(false);
    run_in(resume_table, false);
  } else if (continued.exchange(false)) {
    run_in(resume_table, false);
  }
}

}  // namespace lpt

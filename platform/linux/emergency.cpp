#include "platform/linux/emergency.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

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
Table resume_table;
/// Counts the SIGCONT handler's runs, so the SIGTSTP handler can tell
/// whether the process was really stopped and continued.
volatile std::sig_atomic_t continue_count = 0;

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

void set_handler(int signal_number, void (*handler)(int), std::initializer_list<int> blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : blocked) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_RESTART;
  (void)sigaction(signal_number, &action, nullptr);  // fails only for an invalid signal
}

bool is_ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void on_terminating_signal(int signal_number) {
  run_in(emergency_table, true);
  _exit(128 + signal_number);
}

void install_stop_handler();

void on_stop_signal(int) {
  const int saved_errno = errno;
  run_in(emergency_table, true);
  const std::sig_atomic_t continues_before = continue_count;

  // Stop with the default action. SIGTSTP is blocked while this handler
  // runs, so the raised signal waits until it is unblocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(SIGTSTP, &default_action, nullptr);
  (void)raise(SIGTSTP);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  (void)sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  // Continued: the SIGCONT handler has already run the resume actions,
  // unless the stop was discarded (an orphaned process group never stops).
  install_stop_handler();
  if (continue_count == continues_before) run_in(resume_table, false);
  errno = saved_errno;
}

void on_continue_signal(int) {
  const int saved_errno = errno;
  continue_count = continue_count + 1;
  run_in(resume_table, false);
  errno = saved_errno;
}

void install_stop_handler() {
  // SIGTTOU is blocked so that restoring the terminal works even from the
  // background; SIGCONT is left open so that it runs as soon as we go on.
  set_handler(SIGTSTP, on_stop_signal, {SIGINT, SIGTERM, SIGHUP, SIGTTOU});
}

}  // namespace

int register_emergency_action(EmergencyAction action, void* context) {
  return register_in(emergency_table, action, context);
}

void unregister_emergency_action(int handle) { unregister_in(emergency_table, handle); }

void run_emergency_actions() { run_in(emergency_table, true); }

int register_resume_action(EmergencyAction action, void* context) {
  return register_in(resume_table, action, context);
}

void unregister_resume_action(int handle) { unregister_in(resume_table, handle); }

void install_signal_handlers() {
  // A signal that was ignored when the program started stays ignored, as
  // nohup and shells without job control expect.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (is_ignored(signal_number)) continue;
    set_handler(signal_number, on_terminating_signal,
                {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGTTOU});
  }
  if (!is_ignored(SIGTSTP)) install_stop_handler();
  set_handler(SIGCONT, on_continue_signal, {SIGINT, SIGTERM, SIGHUP, SIGTSTP});
  // A reader of the output that goes away (`lptsend F | head`) must not end
  // an upload halfway with the port claimed: the console sees EPIPE instead,
  // stops writing, and the upload runs to its end.
  set_handler(SIGPIPE, SIG_IGN, {});
}

}  // namespace lpt

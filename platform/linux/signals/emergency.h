#pragma once
// The signal handlers, and what they leave for the run to act on.
//
// The handlers for every signal that would end the process by default
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ... see terminating_signals)
// and for SIGTSTP and SIGCONT only record (lock-free atomics): the first
// terminating signal, that a stop was asked, that the process was continued.
// The run acts on the record at its check points (SystemSignalChecks), in
// ordinary code: a terminating signal ends the run through its normal end, a
// stop request runs the stop actions, stops the process and runs the resume
// actions when it goes on.
//
// The last resort: a terminating signal that comes while an earlier one is
// recorded (the run did not get to a check point, or its end is stuck, for
// instance in a write to a terminal stopped with Ctrl+S) runs the emergency
// actions, newest first, inside the handler and ends the process with
// _exit(128 + N), N the first signal's number. Emergency actions may
// therefore only use async-signal-safe calls (write, poll, tcsetattr, ioctl,
// pwrite, close) on state prepared beforehand. Stop actions run in ordinary
// code but are held to the same rule, since most of them are emergency
// actions as well. Resume actions run only in ordinary code, at a check
// point, and may allocate; one that writes must not interleave with a write
// the check point interrupted (the console defers its repaint until that
// write is done).
//
// The faults of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, and
// SIGABRT, SIGTRAP: fatal_signals) are not recorded: after a real fault the
// faulting instruction cannot go on. Their handler runs the emergency
// actions at once, then ends the process by the signal's default action
// (re-raised), so that the lines are low, the terminal restored and the
// save file written, and the parent still sees the process killed by that
// signal. An exception that nothing catches (std::terminate) takes the same
// road.
//
// The handlers are installed without SA_RESTART, so a signal interrupts a
// blocked read, write or poll (EINTR): each such place is a check point.

#include <signal.h>

#include <initializer_list>
#include <span>

namespace lpt {

/// The signals whose default action ends the process and that a run ends
/// on in order instead (status 128 + N): SIGINT, SIGTERM and SIGHUP first,
/// then SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
/// SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS and the real-time signals. Not
/// the faults of the program itself (fatal_signals()).
std::span<const int> terminating_signals();
/// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP: the emergency actions
/// run in their handler, which then ends the process by the signal itself.
std::span<const int> fatal_signals();
/// terminating_signals() and SIGTSTP and SIGCONT: every signal the handlers
/// record, held back during each handler and in the waits that must not
/// miss one.
std::span<const int> recorded_signals();

/// Holds back `signals` in the calling thread while it lives; then sets the
/// mask found back, leaving errno as it is. Async-signal-safe.
class SignalsBlocked {
 public:
  explicit SignalsBlocked(std::span<const int> signals);
  explicit SignalsBlocked(std::initializer_list<int> signals)
      : SignalsBlocked(std::span<const int>(signals.begin(), signals.size())) {}
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  /// The mask found: what ppoll(2) lets through while it waits.
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

using EmergencyAction = void (*)(void* context);

/// Registers `action` for the last resort; returns a handle for
/// unregister_emergency_action, or -1 when the fixed table (16 entries) is
/// full.
int register_emergency_action(EmergencyAction action, void* context);
/// Removes an action; the handle may be -1 (nothing happens).
void unregister_emergency_action(int handle);
/// Runs every registered emergency action, newest first.
void run_emergency_actions();

/// Actions run before the process stops for Ctrl+Z (newest first): give
/// back what the shell or another program may use meanwhile (terminal
/// modes, the port's claim). Same table rules as the emergency actions.
int register_stop_action(EmergencyAction action, void* context);
void unregister_stop_action(int handle);

/// Actions run when the process goes on after a stop (oldest first), also
/// after a stop it did not ask for (SIGSTOP from outside): the shell may
/// have changed the terminal meanwhile.
int register_resume_action(EmergencyAction action, void* context);
void unregister_resume_action(int handle);

/// Installs the recording handlers for recorded_signals() (a signal ignored
/// at the start stays ignored), the last-resort handlers for
/// fatal_signals() (on a stack of their own) and the std::terminate
/// handler. SIGPIPE is ignored: a closed output pipe shows as EPIPE to the
/// console.
void install_signal_handlers();

/// The first terminating signal recorded, 0 when none came. Stays set: the
/// run is ending from then on.
int recorded_ending_signal();
/// How many times the process has been continued (SIGCONT seen by the
/// handler) since the handlers were installed; never reset.
long continues_seen();
/// True when a stop request or a continue is recorded and not yet acted on.
bool stop_or_continue_recorded();
/// In ordinary code, at a check point: on a stop request, runs the stop
/// actions, stops the process with SIGTSTP's default action (the shell sees
/// a job stopped by SIGTSTP) and, once continued, runs the resume actions;
/// on a continue alone, runs the resume actions. Does nothing otherwise.
void act_on_stop_and_continue();

}  // namespace lpt

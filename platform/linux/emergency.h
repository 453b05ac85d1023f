#pragma once
// Last-moment clean-up for runs ended by a signal.
//
// Whatever must not be left behind when a signal ends the run (the terminal's
// modes, a claimed port, a simulated device's record) registers an action
// here. The signal handler runs the actions newest first, then ends the
// process with 128 + the signal's number. Actions run inside a signal
// handler: they may only use async-signal-safe calls (write, tcsetattr,
// ioctl, close) on state prepared beforehand.

namespace lpt {

using EmergencyAction = void (*)(void* context);

/// Registers `action`; returns a handle for unregister_emergency_action, or
/// -1 when the fixed table (16 entries) is full.
int register_emergency_action(EmergencyAction action, void* context);
/// Removes an action; the handle may be -1 (nothing happens).
void unregister_emergency_action(int handle);
/// Runs every registered action, newest first. For the signal handler.
void run_emergency_actions();

/// Installs the handlers for SIGINT, SIGTERM and SIGHUP (clean up, then end
/// with 128 + N) and for SIGTSTP/SIGCONT (clean up before suspending; the
/// terminal's program mode is put back on resume through the resume actions).
/// SIGPIPE is ignored: a closed output pipe shows as EPIPE to the console.
void install_signal_handlers();

/// Actions run on SIGCONT, to put the program's terminal mode back.
int register_resume_action(EmergencyAction action, void* context);
void unregister_resume_action(int handle);

}  // namespace lpt

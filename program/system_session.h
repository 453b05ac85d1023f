#pragma once
// This machine's services for one run of a program, set up in the order a
// run needs them. Shared by lptsend and lptsend-probe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/linux/files/output_guard.h"
#include "platform/linux/signals/system_signal_checks.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "program/port_setting.h"
#include "program/port_setup.h"

namespace lpt {

/// The answer to `--help`, `-h` or `--version` as the only argument:
/// `usage` or "<program> <version>" on standard output, and status 0; a
/// write that fails (a full disk, a closed pipe) is told on standard error
/// and gives status 5. Empty when the arguments ask for neither.
std::optional<int> answer_information_request(int argc, char** argv, const char* program,
                                              const char* usage);

/// What a program asks of its session.
struct SessionRequest {
  /// The program's name, for what is told on standard error.
  const char* program = "lptsend";
  PortUser user = PortUser::Link;
  /// The upload name as the user typed it and as the command tail gives it
  /// (upper-cased); empty for a program that uploads nothing. The files
  /// they may open are never written by the run (OutputGuard).
  std::string typed_name;
  std::string command_tail;
};

class SystemSession {
 public:
  /// Installs the signal handlers (they only record; the session's signal
  /// checks act on the record) and makes the adapter LPTSEND_PORT names
  /// (and LPTSEND_TRACE's trace around it). A process running with set-ID
  /// privilege gives it up for good right then — after ioperm, for direct
  /// I/O, whose port is therefore taken at once — before the console,
  /// keyboard, clock and files are made. Fails when the privilege could not
  /// be given up (the program must then stop without doing anything) or the
  /// terminal's clean-up could not be prepared.
  static Result<std::unique_ptr<SystemSession>> start(const SessionRequest& request = {});
  /// start(), or, when it fails, "<program>: <label> (<message>)" on
  /// standard error and nullptr: the program then ends with status 5.
  static std::unique_ptr<SystemSession> start_or_explain(const SessionRequest& request = {});
  /// Restores the terminal, then gives the adapter back (lines low), once:
  /// what is told on standard error from then on stands below the
  /// program's last line, not on the shell's. A failure of the release (a
  /// save file or trace not written to the end) is told there, as
  /// "<program>: <label> (<message>)", and returned.
  Status finish();
  /// finish(), when it has not been called.
  ~SystemSession();

  /// Console, keyboard, clock, files and signals, as one bundle.
  Platform& platform() { return *platform_; }
  Console& console() { return *console_; }
  Keyboard& keyboard() { return *keyboard_; }
  /// The check points' signals: a terminating signal ends the run
  /// (RunEnded), a stop stops it with the terminal and port given back.
  SignalChecks& signals() { return signals_; }
  MonotonicClock& monotonic() { return *monotonic_; }
  /// How long the program really ran, for the calibration.
  RunningTime& running() { return *running_; }
  /// The delay unit's length LPTSEND_UNIT sets, nanoseconds; 0 when unset.
  /// A setting that cannot be used is refused at the port's first use, as
  /// a port setting is, before anything is sent.
  std::int64_t unit_setting() const { return unit_ns_; }
  /// The adapter, not yet opened. A setting that names no usable adapter
  /// gives one whose open() is refused with the reason, so that the run
  /// reports it at the port's first use and the screen shows how far the
  /// run came.
  Port& port() { return *port_; }
  /// What the port is, for screens ("/dev/parport0", "sim:phase=3").
  const std::string& port_name() const { return port_name_; }
  /// The setting the port was made from; null when it was refused.
  const PortSetting* setting() const { return setting_ ? &*setting_ : nullptr; }

 private:
  SystemSession() = default;

  OutputGuard guard_;
  std::optional<PortSetting> setting_;
  std::unique_ptr<Port> port_;
  std::string port_name_;
  std::unique_ptr<Files> files_;
  SystemSignalChecks signals_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<MonotonicClock> monotonic_;
  std::unique_ptr<RunningTime> running_;
  std::int64_t unit_ns_ = 0;
  std::unique_ptr<Platform> platform_;
  const char* program_ = "lptsend";
};

}  // namespace lpt

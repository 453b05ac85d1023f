#pragma once
// The whole program logic in-process, at any ips_count: the real disk files
// and the simulated device behind the link's port, around cheap stand-ins
// for the clock, the console and the keyboard.

#include <cstdint>
#include <memory>
#include <string>

#include "bench/doubles.h"
#include "device/simulated_port.h"
#include "link/delay.h"
#include "link/exchange.h"
#include "link/link_port.h"
#include "platform/clock.h"
#include "platform/linux/signals/system_signal_checks.h"
#include "platform/platform.h"
#include "upload/termination.h"
#include "upload/upload_run.h"

namespace lpt::bench {

class UploadRig {
  // First, since the public members below refer to them.
  std::unique_ptr<Files> disk_;
  std::unique_ptr<CountingFiles> files_;
  std::unique_ptr<Termination> termination_;
  /// The program's own checks; no handler is installed, so none ever acts,
  /// but every delay unit pays for its check as in the program.
  std::unique_ptr<SystemSignalChecks> signals_;
  /// The program's monotonic clock, which times the initial wait's units.
  std::unique_ptr<MonotonicClock> monotonic_;

 public:
  /// A run that uploads the file at `path` (the command tail) with a
  /// calibration of exactly `ips_count` polls. With `count_port` the link
  /// drives the simulated device through a CountingPort; without, directly,
  /// as the program does.
  UploadRig(const std::string& path, std::int32_t ips_count, bool count_port);
  UploadRig(const UploadRig&) = delete;
  UploadRig& operator=(const UploadRig&) = delete;
  /// Gives the simulated port back, as the program's session does.
  ~UploadRig();

  /// run_upload from the bring-up to the end of the run; the way it ended.
  ExitStatus run_upload();

  /// The pieces of a run, for timing the transfer alone: the bring-up (must
  /// return, which the simulated device ensures), the open for byte reading,
  /// and transfer_file until the run ends.
  void bring_up();
  void open_for_transfer();
  ExitStatus transfer();

  LeanConsole console;
  IdleKeyboard keyboard;
  PollCountClock clock;
  CountingFiles& files() { return *files_; }
  /// The counts of the port accesses (0 without count_port).
  CountingPort& counting_port() { return *counting_port_; }
  /// The link of the run, over the port chosen at construction.
  Link& link() { return *link_; }
  DelayUnit delay;

 private:
  std::unique_ptr<ErrorReport> errors_;
  std::unique_ptr<SimulatedPort> device_;
  std::unique_ptr<CountingPort> counting_port_;
  std::unique_ptr<LinkPort> link_port_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<UploadRun> run_;
};

}  // namespace lpt::bench

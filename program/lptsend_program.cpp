#include "program/lptsend_program.h"

#include <cstdio>
#include <memory>
#include <string>

#include "link/delay.h"
#include "link/exchange.h"
#include "link/link_port.h"
#include "platform/linux/signals/system_signal_checks.h"
#include "program/system_session.h"
#include "upload/command_tail.h"
#include "upload/main_sequence.h"
#include "upload/termination.h"

namespace lpt {

namespace {

constexpr const char* kUsage =
    "Usage: lptsend FILE\n"
    "Uploads FILE to a device on a parallel port, one byte per exchange over a\n"
    "bit-banged serial link (data out on pin 2, clock on pin 3, data in on pin 12).\n"
    "\n"
    "The port is chosen by the environment variable LPTSEND_PORT:\n"
    "  /dev/parportN   a port through the kernel's ppdev driver (default\n"
    "                  /dev/parport0)\n"
    "  io:0xBASE       direct port I/O at BASE, e.g. io:0x378 (root or CAP_SYS_RAWIO)\n"
    "  gpio:CHIP:OUT,CLOCK,IN[,bias=pull-up|pull-down|disable]\n"
    "                  three GPIO lines by offset or name (!NAME: active-low),\n"
    "                  e.g. gpio:gpiochip0:GPIO17,GPIO27,GPIO22 on a Raspberry Pi\n"
    "  ftdi[:OPTIONS]  an FTDI USB chip in synchronous bit-bang mode, e.g.\n"
    "                  ftdi:type=232H,serial=FT6ZXQ1Y\n"
    "  sim[:OPTIONS]   the built-in simulated device, e.g. sim:save=received.bin\n"
    "LPTSEND_TRACE=PATH writes a signal trace (VCD) of the link.\n"
    "LPTSEND_UNIT=LENGTH (e.g. 10us) makes every delay unit at least that long.\n"
    "\n"
    "Exit status: 0 uploaded, 1 communication error, 2 no link after eight\n"
    "attempts, 3 file could not be opened, 4 aborted with ESC, 5 system error,\n"
    "128+N ended by signal N.\n";

}  // namespace

int run_lptsend_program(int argc, char** argv) {
  if (auto answered = answer_information_request(argc, argv, "lptsend", kUsage)) return *answered;

  const std::string tail = command_tail(argc, argv);
  std::unique_ptr<SystemSession> started = SystemSession::start_or_explain(
      {"lptsend", PortUser::Link, typed_command_tail(argc, argv), tail});
  if (!started) return static_cast<int>(ExitStatus::PlatformFailure);
  int status = static_cast<int>(ExitStatus::PlatformFailure);
  std::string note;
  {
    SystemSession& system = *started;
    Platform& platform = system.platform();
    Termination termination(platform.files);
    ErrorReport errors(platform.console, platform.keyboard, termination);
    LinkPort port(system.port(), errors);
    DelayUnit delay(platform.signals, system.monotonic(), &system.running());
    delay.set_fixed_length(system.unit_setting());
    Link link(port, delay);
    UploadRun run{platform, link, delay, termination, errors, tail};
    try {
      run_upload(run);
    } catch (const RunEnded& ended) {
      status = ended.status;
    }
    // Every end closes the file; a signal's end throws without a close.
    (void)platform.files.close_all();
    note = termination.note();
  }
  // The session's end gives the terminal back and leaves the lines low. A
  // run that completed without all it was asked to keep (the simulated
  // device's save file, the trace) failed; a signal that came meanwhile
  // still decides the status.
  const Status released = started->finish();
  started.reset();
  if (!note.empty()) std::fprintf(stderr, "lptsend: %s\n", note.c_str());
  if (!released.ok() && status == static_cast<int>(ExitStatus::Completed)) {
    status = static_cast<int>(ExitStatus::PlatformFailure);
  }
  return exit_status_after(status);
}

}  // namespace lpt

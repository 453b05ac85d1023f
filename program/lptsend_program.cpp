#include "program/lptsend_program.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "link/delay.h"
#include "link/exchange.h"
#include "platform/command_line.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/emergency.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/system_terminal.h"
#include "platform/platform.h"
#include "platform/reporting_port.h"
#include "program/port_setup.h"
#include "upload/main_sequence.h"

namespace lpt {

namespace {

constexpr const char* kUsage =
    "Usage: lptsend FILE\n"
    "Uploads FILE to a device on a parallel port, one byte per exchange over a\n"
    "bit-banged serial link (data out on pin 2, clock on pin 3, data in on pin 12).\n"
    "\n"
    "The port is chosen by the environment variable LPTSEND_PORT:\n"
    "  /dev/parportN   a port through the kernel's ppdev driver (default /dev/parport0)\n"
    "  io:0xBASE       direct port I/O at BASE, e.g. io:0x378 (root or CAP_SYS_RAWIO)\n"
    "  sim[:OPTIONS]   the built-in simulated device, e.g. sim:save=received.bin\n"
    "LPTSEND_TRACE=PATH writes a signal trace (VCD) of the link.\n"
    "\n"
    "Exit status: 0 uploaded, 1 communication error, 2 no link after eight\n"
    "attempts, 3 file could not be opened, 4 aborted with ESC, 5 system error,\n"
    "128+N ended by signal N.\n";

/// Releases the adapter however the run ends, the emergency path included.
class BackendRelease {
 public:
  explicit BackendRelease(PortBackend* backend) : backend_(backend) {}
  ~BackendRelease() {
    if (backend_) backend_->release();
  }
  BackendRelease(const BackendRelease&) = delete;
  BackendRelease& operator=(const BackendRelease&) = delete;

 private:
  PortBackend* backend_;
};

}  // namespace

int run_lptsend_program(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("lptsend %s\n", LPTSEND_VERSION);
    return 0;
  }

  install_signal_handlers();
  std::unique_ptr<Console> console = make_system_console();
  std::unique_ptr<Keyboard> keyboard = make_system_keyboard();
  std::unique_ptr<Clock> clock = make_system_clock();
  std::unique_ptr<Files> files = make_disk_files();
  Termination termination(*files);
  ErrorReport errors(*console, *keyboard, termination);

  try {
    Result<std::unique_ptr<PortBackend>> backend = port_backend_from_environment();
    // A setting that names no adapter is reported where the port is first
    // used, so the screen shows how far the run came.
    std::unique_ptr<PortBackend> adapter = backend.ok() ? std::move(backend.value()) : nullptr;
    BackendRelease release(adapter.get());
    class RefusedPort final : public Port {
     public:
      RefusedPort(ErrorReport& errors, PlatformError error) : errors_(errors), error_(std::move(error)) {}
      void port_out(std::uint16_t, std::uint8_t) override { errors_.report(error_); }
      std::uint8_t port_in(std::uint16_t) override { errors_.report(error_); }

     private:
      ErrorReport& errors_;
      PlatformError error_;
    };
    std::unique_ptr<Port> port;
    if (adapter) {
      port = std::make_unique<ReportingPort>(*adapter, errors);
    } else {
      port = std::make_unique<RefusedPort>(errors, backend.error());
    }

    Platform platform{*console, *keyboard, *clock, *files, *port, termination, errors,
                      command_tail(argc, argv)};
    DelayUnit delay;
    Link link(*port, delay);
    run_upload(platform, delay, link);
  } catch (const RunEnded& ended) {
    return static_cast<int>(ended.status);
  }
  return static_cast<int>(ExitStatus::PlatformFailure);  // not reached: every run ends above
}

}  // namespace lpt

// fake_ft232h: an FTDI FT232H (or FT2232H, FT232R) in synchronous bit-bang
// mode, made of a USB gadget (configfs + FunctionFS) in the QEMU guest, with
// the link's device model on three of its pins. libftdi in the same guest
// drives it through the kernel's USB stack (dummy_hcd) as it would a chip.
//
// Runs until SIGTERM or SIGINT; SIGUSR1 writes the counters file (and the
// received bytes, with --save) without stopping. Exit status 0 after a
// clean end, 1 when the gadget could not be set up or failed, 2 for a bad
// command line.

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bitbang_engine.h"
#include "endpoint_threads.h"
#include "fake_options.h"
#include "fake_report.h"
#include "ffs_descriptors.h"
#include "ffs_function.h"
#include "gadget_configfs.h"
#include "link_device.h"
#include "vendor_requests.h"

namespace ftdi_fake {
namespace {

/// SIGTERM, SIGINT and SIGUSR1, blocked in every thread and read here.
int open_signal_fd() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&set, signal);
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
    throw std::runtime_error("blocking the signals failed");
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  return fd;
}

void write_files(const FakeOptions& options, const BitBangEngine& engine,
                 const ReportExtras& extras) {
  write_report(options.stats_path, engine, extras);
  if (!options.save_path.empty()) write_received(options.save_path, engine);
}

int run(const FakeOptions& options) {
  const int signals = open_signal_fd();
  install_wake_handler();

  LinkDevice device(options.device, options.pins, options.dead_input, options.loopback);
  BitBangEngine engine(options.chip, device);
  VendorRequests requests(engine, options.log_requests);
  ReportExtras extras{options.chip.name, 0, 0};

  ConfigfsGadget gadget(options.gadget_dir, options.instance);
  gadget.create({options.chip, options.manufacturer, options.product, options.serial});
  FfsFunction function(options.instance, options.ffs_dir);
  function.start(function_descriptors(options.chip), function_strings(options.product));
  EndpointThreads threads(function.in_endpoint(), function.out_endpoint(), engine);
  threads.start();
  gadget.bind(options.udc);
  std::fprintf(stderr, "fake_ft232h: %s %04x:%04x serial %s bound; waiting for the host\n",
               options.chip.name, 0x0403, options.chip.product_id, options.serial.c_str());

  bool running = true;
  while (running) {
    pollfd fds[2] = {{function.ep0(), POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll on ep0: ") + std::strerror(errno));
    }
    if ((fds[0].revents & POLLIN) != 0) {
      for (usb_functionfs_event_type type : function.handle_events(requests)) {
        if (type == FUNCTIONFS_ENABLE) ++extras.enables;
        if (type != FUNCTIONFS_SETUP) std::fprintf(stderr, "fake_ft232h: %s\n", event_name(type));
      }
    }
    if ((fds[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      extras.io_errors = threads.io_errors();
      write_files(options, engine, extras);
      if (info.ssi_signo != SIGUSR1) running = false;
    }
  }
  gadget.unbind();
  threads.stop();
  function.close();
  gadget.remove();
  if (::close(signals) != 0)
    throw std::runtime_error(std::string("closing the signalfd: ") + std::strerror(errno));
  return 0;
}

}  // namespace
}  // namespace ftdi_fake

int main(int argc, char** argv) {
  ftdi_fake::FakeOptions options;
  try {
    options = ftdi_fake::parse_fake_options(argc, argv);
  } catch (const std::invalid_argument& bad) {
    std::fprintf(stderr, "fake_ft232h: %s\n%s", bad.what(), ftdi_fake::fake_usage().c_str());
    return 2;
  }
  try {
    return ftdi_fake::run(options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "fake_ft232h: %s\n", failure.what());
    return 1;
  }
}

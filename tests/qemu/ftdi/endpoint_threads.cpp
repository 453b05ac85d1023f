#include "endpoint_threads.h"

#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ftdi_fake {

namespace {

void do_nothing(int) {}

bool host_went_away(int error) {
  return error == ESHUTDOWN || error == ECONNRESET || error == ENODEV;
}

/// Interrupts `thread`'s blocking call; a thread that has just left is no error.
void wake(pthread_t thread) {
  const int error = ::pthread_kill(thread, kWakeSignal);
  if (error != 0 && error != ESRCH)
    std::fprintf(stderr, "fake_ft232h: pthread_kill: %s\n", std::strerror(error));
}

}  // namespace

void install_wake_handler() {
  struct sigaction action {};
  action.sa_handler = do_nothing;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked call must return
  if (::sigaction(kWakeSignal, &action, nullptr) != 0) {
    throw std::runtime_error(std::string("installing the SIGUSR2 handler: ") +
                             std::strerror(errno));
  }
}

EndpointThreads::EndpointThreads(int in_fd, int out_fd, BitBangEngine& engine)
    : in_fd_(in_fd), out_fd_(out_fd), engine_(engine) {}

EndpointThreads::~EndpointThreads() { stop(); }

void EndpointThreads::start() {
  in_running_ = true;
  in_thread_ = std::thread([this] { in_loop(); });
  const pthread_t in_handle = in_thread_.native_handle();
  engine_.set_withdraw_hook([this, in_handle] {
    if (in_running_.load()) wake(in_handle);
  });
  out_running_ = true;
  out_thread_ = std::thread([this] { out_loop(); });
}

void EndpointThreads::stop() {
  if (stopping_.exchange(true)) return;
  engine_.stop();
  // A signal that lands just before a thread enters its blocking call is
  // lost, so keep signalling until both have left.
  while (in_running_.load() || out_running_.load()) {
    if (in_running_.load()) wake(in_thread_.native_handle());
    if (out_running_.load()) wake(out_thread_.native_handle());
    const timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (in_thread_.joinable()) in_thread_.join();
  if (out_thread_.joinable()) out_thread_.join();
}

void EndpointThreads::note_error(const char* what, int error) {
  ++io_errors_;
  std::fprintf(stderr, "fake_ft232h: %s: %s\n", what, std::strerror(error));
}

std::size_t EndpointThreads::packet_size(int fd) {
  while (!stopping_.load()) {
    usb_endpoint_descriptor descriptor{};
    // Blocks until the host has set the configuration.
    if (::ioctl(fd, FUNCTIONFS_ENDPOINT_DESC, &descriptor) == 0) return descriptor.wMaxPacketSize;
    if (errno != EINTR && !host_went_away(errno)) {
      note_error("reading an endpoint's descriptor (FUNCTIONFS_ENDPOINT_DESC)", errno);
      const timespec pause{0, 100'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  return 0;
}

void EndpointThreads::in_loop() {
  while (!stopping_.load()) {
    const std::size_t packet = packet_size(in_fd_);
    if (packet <= kModemStatus.size()) break;
    for (;;) {
      std::optional<InPacket> next = engine_.next_in_packet(packet - kModemStatus.size());
      if (!next) break;
      const ssize_t written = ::write(in_fd_, next->bytes.data(), next->bytes.size());
      if (written == static_cast<ssize_t>(next->bytes.size())) {
        engine_.in_packet_sent(*next);
        continue;
      }
      const int error = written < 0 ? errno : EIO;
      engine_.in_packet_withdrawn(std::move(*next));
      if (error == EINTR) continue;
      if (!host_went_away(error)) note_error("writing an IN packet on ep1", error);
      break;  // wait for the host to configure the device again
    }
  }
  in_running_ = false;
}

void EndpointThreads::out_loop() {
  while (!stopping_.load()) {
    const std::size_t packet = packet_size(out_fd_);
    if (packet == 0) break;
    std::vector<std::uint8_t> buffer(packet);
    for (;;) {
      const ssize_t got = ::read(out_fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        if (!engine_.take_out_packet(buffer.data(), static_cast<std::size_t>(got), packet)) break;
        continue;
      }
      if (errno == EINTR) {
        if (stopping_.load()) break;
        continue;
      }
      if (!host_went_away(errno)) note_error("reading an OUT packet on ep2", errno);
      break;
    }
  }
  out_running_ = false;
}

}  // namespace ftdi_fake

#pragma once
// The two bulk endpoints, one thread each: OUT packets read one at a time
// (a packet's worth per read, so host transfers are never merged) into the
// engine, and IN packets written as the engine releases them. A queued IN
// packet is withdrawn by interrupting its write with SIGUSR2 (FunctionFS
// dequeues an interrupted request), so a status-only packet never goes out
// stale once samples are ready.

#include <atomic>
#include <csignal>
#include <thread>

#include "bitbang_engine.h"

namespace ftdi_fake {

/// The signal that interrupts the endpoint threads' blocking calls.
inline constexpr int kWakeSignal = SIGUSR2;

/// Installs a handler for kWakeSignal that does nothing, without SA_RESTART,
/// so the blocked read or write returns EINTR. Throws std::runtime_error.
void install_wake_handler();

class EndpointThreads {
 public:
  /// The files stay owned by the caller and must outlive stop().
  EndpointThreads(int in_fd, int out_fd, BitBangEngine& engine);
  /// stop().
  ~EndpointThreads();
  EndpointThreads(const EndpointThreads&) = delete;
  EndpointThreads& operator=(const EndpointThreads&) = delete;

  /// Starts both threads and sets the engine's withdraw hook.
  void start();
  /// Stops the engine, interrupts both threads until they have left, joins.
  void stop();

  /// Endpoint I/O errors other than the host going away, for the report.
  std::uint64_t io_errors() const { return io_errors_.load(); }

 private:
  void in_loop();
  void out_loop();
  /// The endpoint's wMaxPacketSize at the speed in use; waits until the host
  /// has configured the device. 0 when stopping.
  std::size_t packet_size(int fd);
  void note_error(const char* what, int error);

  const int in_fd_;
  const int out_fd_;
  BitBangEngine& engine_;
  std::thread in_thread_;
  std::thread out_thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> in_running_{false};
  std::atomic<bool> out_running_{false};
  std::atomic<std::uint64_t> io_errors_{0};
};

}  // namespace ftdi_fake

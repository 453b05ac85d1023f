#pragma once
// Where a console's bytes go: standard output, or a recorder in the tests.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/signal_checks.h"

namespace lpt {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  /// Writes all of `bytes` before returning. A failure is final for the
  /// caller: it names the output and the system's reason. A signal that
  /// interrupts a blocked write is a check point, until end_checks(): the
  /// run may end from here (RunEnded) or stop and go on.
  virtual Status write_all(std::string_view bytes) = 0;
  /// Writes `bytes` from a signal handler or a stop or resume action:
  /// async-signal-safe, no allocation, no check point, errors not reported
  /// (there is nobody left to tell). True when every byte went out.
  virtual bool write_from_signal(const char* bytes, std::size_t size) noexcept = 0;
  /// The run is ending: from now on write_all is no check point (it may run
  /// in a destructor), a signal only makes it go on writing.
  virtual void end_checks() {}
  /// The device's current number of rows; 0 when it has none or it is unknown.
  virtual int rows() const = 0;
  /// The device's current number of columns; 0 when it has none or it is
  /// unknown.
  virtual int columns() const = 0;
};

/// How long write_from_signal waits for a descriptor to take bytes before it
/// gives them up: a terminal stopped with Ctrl+S must not keep the last
/// resort from ending the process.
inline constexpr int kSignalWriteWaitMs = 1000;

/// Waits at most kSignalWriteWaitMs until `fd` takes bytes (or reports an
/// error, which the write then shows); false when it never did.
/// Async-signal-safe.
bool room_soon(int fd) noexcept;

/// Writes `size` bytes to `fd` from a signal handler or a stop or resume
/// action: room_soon before each write, the rest given up after a wait in
/// vain or an error. True when every byte went out. Async-signal-safe; errno
/// is kept. A blocking descriptor may still block in a write larger than
/// its room (a pipe): make it non-blocking first where that matters.
bool write_all_from_signal(int fd, const char* bytes, std::size_t size) noexcept;

/// An OutputSink on a file descriptor it does not own (standard output).
/// Partial writes are continued, EINTR is a check point of `signals` (then
/// the write goes on), and EAGAIN (a descriptor someone made non-blocking)
/// waits in poll(2) for room.
class FdOutputSink final : public OutputSink {
 public:
  /// `name` goes into error messages ("standard output"). `signals`, when
  /// given, is not owned and must outlive the sink.
  FdOutputSink(int fd, std::string name, SignalChecks* signals = nullptr)
      : fd_(fd), name_(std::move(name)), signals_(signals) {}

  Status write_all(std::string_view bytes) override;
  /// Waits at most kSignalWriteWaitMs for room before each write.
  bool write_from_signal(const char* bytes, std::size_t size) noexcept override;
  void end_checks() override { signals_ = nullptr; }
  /// TIOCGWINSZ's rows and columns; 0 when the descriptor is no terminal.
  int rows() const override;
  int columns() const override;

 private:
  int fd_;
  std::string name_;
  SignalChecks* signals_;
};

}  // namespace lpt

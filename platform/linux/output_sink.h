#pragma once
// Where a console's bytes go: standard output, or a recorder in the tests.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace lpt {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  /// Writes all of `bytes` before returning. A failure is final for the
  /// caller: it names the output and the system's reason.
  virtual Status write_all(std::string_view bytes) = 0;
  /// Writes `bytes` from a signal handler: async-signal-safe, no allocation,
  /// errors ignored (there is nobody left to tell).
  virtual void write_from_signal(const char* bytes, std::size_t size) noexcept = 0;
  /// The device's current number of rows; 0 when it has none or it is unknown.
  virtual int rows() const = 0;
};

/// An OutputSink on a file descriptor it does not own (standard output).
/// Partial writes are continued, EINTR is retried, and EAGAIN (a
/// descriptor someone made non-blocking) waits in poll(2) for room.
class FdOutputSink final : public OutputSink {
 public:
  /// `name` goes into error messages ("standard output").
  FdOutputSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  Status write_all(std::string_view bytes) override;
  void write_from_signal(const char* bytes, std::size_t size) noexcept override;
  /// TIOCGWINSZ's rows; 0 when the descriptor is no terminal.
  int rows() const override;

 private:
  int fd_;
  std::string name_;
};

}  // namespace lpt

#pragma once
// Where the simulated device puts the bytes it received.

#include <cstdint>

#include "platform/error.h"

namespace lpt {

/// Takes bytes one at a time, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Called once per byte, on the byte path: must be cheap, must not throw.
  virtual void take(std::uint8_t byte) = 0;
};

/// A ByteSink kept in a file: opened with the port, finished when the port
/// is released, and completed even when a signal ends the run.
class ByteFile : public ByteSink {
 public:
  /// Creates or empties the file. An error names the path.
  virtual Status open() = 0;
  /// The first failed write since the last call, once (take() cannot
  /// report); nothing otherwise.
  virtual Status take_failure() = 0;
  /// Writes what is gathered and closes the file, once. An error names the
  /// path.
  virtual Status finish() = 0;
};

}  // namespace lpt

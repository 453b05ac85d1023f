#pragma once
// An adapter without hardware: records what is written, answers reads from
// a function of the read's number, and can be made to refuse, from a chosen
// write or read on.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_backend.h"

namespace lpt::testing {

class FakeBackend final : public PortBackend {
 public:
  Status open() override {
    if (open_error) return open_error;
    is_open = true;
    return std::nullopt;
  }
  Status write_data(std::uint8_t value) override {
    if (write_error && writes.size() >= write_error_from) return write_error;
    writes.push_back(value);
    return std::nullopt;
  }
  Result<std::uint8_t> read_status() override {
    if (read_error && reads >= read_error_from) return *read_error;
    const std::uint8_t value = status ? status(reads) : 0;
    ++reads;
    return value;
  }
  void release() override {
    ++releases;
    if (is_open && !writes.empty()) left = 0;
    is_open = false;
  }
  std::string describe() const override { return name; }

  std::string name = "fake";
  std::optional<PlatformError> open_error;
  /// Returned by write number `write_error_from` (0-based) and every later one.
  std::optional<PlatformError> write_error;
  std::size_t write_error_from = 0;
  /// Returned by read number `read_error_from` (0-based) and every later one.
  std::optional<PlatformError> read_error;
  int read_error_from = 0;
  /// Status register at read number n (0-based); 0 when unset.
  std::function<std::uint8_t(int)> status;
  /// The writes that succeeded, in order.
  std::vector<std::uint8_t> writes;
  /// How many reads succeeded.
  int reads = 0;
  int releases = 0;
  bool is_open = false;
  /// The data register as release() leaves it (every line low), once written.
  std::optional<std::uint8_t> left;
};

}  // namespace lpt::testing

#pragma once
// An adapter without hardware: records what is written, answers reads from
// a function of the read's number, and can be made to refuse.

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
    ++opens;
    if (open_error) return open_error;
    is_open = true;
    return std::nullopt;
  }
  Status write_data(std::uint8_t value) override {
    if (write_error) return write_error;
    writes.push_back(value);
    return std::nullopt;
  }
  Result<std::uint8_t> read_status() override {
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
  std::optional<PlatformError> write_error;
  /// Status register at read number n (0-based); 0 when unset.
  std::function<std::uint8_t(int)> status;
  std::vector<std::uint8_t> writes;
  int opens = 0;
  int reads = 0;
  int releases = 0;
  bool is_open = false;
  /// The data register as release() leaves it (every line low), once written.
  std::optional<std::uint8_t> left;
};

}  // namespace lpt::testing

#pragma once
// A port that records every access and answers reads from a script.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/port.h"

namespace lpt::testing {

class RecordingPort final : public Port {
 public:
  void port_out(std::uint16_t address, std::uint8_t value) override {
    writes.push_back(value);
    addresses.push_back(address);
    data = value;
  }
  std::uint8_t port_in(std::uint16_t address) override {
    addresses.push_back(address);
    const std::uint8_t value = status ? status(reads_taken) : 0;
    ++reads_taken;
    return value;
  }

  std::vector<std::uint8_t> writes;
  std::vector<std::uint16_t> addresses;
  std::uint8_t data = 0;
  int reads_taken = 0;
  /// The status register's value at read number n (0-based); 0 when unset.
  std::function<std::uint8_t(int)> status;
};

}  // namespace lpt::testing

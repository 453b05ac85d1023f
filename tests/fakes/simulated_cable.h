#pragma once
// The simulated device at the end of a FakePort: the fake's hooks and
// records on the way, and what the device received at the end.

#include <memory>
#include <vector>

#include "device/simulated_port.h"
#include "fakes/fake_port.h"
#include "platform/byte_sink.h"

namespace lpt::testing {

/// A ByteFile in memory: every byte kept, nothing to open or finish.
class MemoryRecord final : public ByteFile {
 public:
  Status open() override { return {}; }
  void take(std::uint8_t byte) override { bytes.push_back(byte); }
  Status take_failure() override { return {}; }
  Status finish() override { return {}; }

  std::vector<std::uint8_t> bytes;
};

class SimulatedCable {
 public:
  explicit SimulatedCable(const SimOptions& options = {})
      : record_(new MemoryRecord),
        device_port_(options, "sim", std::unique_ptr<ByteFile>(record_)) {
    port.target = &device_port_;
  }
  SimulatedCable(const SimulatedCable&) = delete;
  SimulatedCable& operator=(const SimulatedCable&) = delete;

  /// What the device received once linked.
  const std::vector<std::uint8_t>& received() const { return record_->bytes; }
  const SimulatedDevice& device() const { return device_port_.device(); }

 private:
  MemoryRecord* record_;  // owned by device_port_
  SimulatedPort device_port_;

 public:
  /// The port to hand the run: every access goes on to the device.
  FakePort port;
};

}  // namespace lpt::testing

#pragma once
// The simulated device as an adapter (LPTSEND_PORT=sim[:OPTIONS]): writes
// drive it, reads sample it, as a device at the end of a cable would be
// driven and sampled.

#include <memory>
#include <string>

#include "device/sim_options.h"
#include "device/simulated_device.h"
#include "platform/byte_sink.h"
#include "platform/port.h"

namespace lpt {

class SimulatedPort final : public Port {
 public:
  /// `record` (owned, may be null) keeps every byte the device receives; it
  /// is opened with the port and finished at the release. `description` is
  /// what describe() gives ("sim:phase=3").
  SimulatedPort(const SimOptions& options, std::string description,
                std::unique_ptr<ByteFile> record = nullptr);

  /// Opens the record; a second open does nothing.
  Status open() override;
  /// Drives the device; a failed write of the record fails the write.
  Status write_data(std::uint8_t value) override;
  Result<std::uint8_t> read_status() override { return device_.read_status(); }
  /// Nothing to drive: the device lives in this process. The record is
  /// finished here (a failure is returned: the bytes the user asked for are
  /// not all kept), and the wire rules the PC broke, if any, are told once
  /// on standard error, since by then the screen is all the run has left.
  Status release() override;
  std::string describe() const override { return description_; }

  const SimulatedDevice& device() const { return device_; }
  /// From now on release() tells no wire-rule breach: for a user that is
  /// not the link (the cable check sets lines one by one as it is told).
  void keep_breaches_untold() { breaches_told_ = true; }

 private:
  std::unique_ptr<ByteFile> record_;  // before device_, which refers to it
  SimulatedDevice device_;
  std::string description_;
  bool opened_ = false;
  bool breaches_told_ = false;
};

}  // namespace lpt

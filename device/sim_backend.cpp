#include "device/sim_backend.h"

#include <cstdio>

#include "device/save_file.h"
#include "device/sim_options.h"
#include "device/simulated_device.h"

namespace lpt {

namespace {

/// The simulated device as an adapter: writes drive it, reads sample it, and
/// with save= its record goes to the file.
class SimulatedBackend final : public PortBackend {
 public:
  SimulatedBackend(const SimOptions& options, std::string_view text)
      : save_(options.save_path.empty() ? nullptr : std::make_unique<SaveFile>(options.save_path)),
        device_(options, save_.get()),
        description_(text.empty() ? "sim" : "sim:" + std::string(text)) {}

  Status open() override { return save_ ? save_->open() : std::nullopt; }

  Status write_data(std::uint8_t value) override {
    device_.port_out(data_port, value);
    return save_ ? save_->take_failure() : std::nullopt;
  }

  Result<std::uint8_t> read_status() override { return device_.port_in(status_port); }

  /// Nothing to drive: the device lives in this process. The save file is
  /// completed here, and the wire rules the PC broke, if any, are told once;
  /// by then the screen is all the run has left to show, so both go to
  /// standard error.
  void release() override {
    if (!breaches_told_ && device_.breach_count() > 0) {
      breaches_told_ = true;
      std::fprintf(
          stderr, "lptsend: wire-rule breaches seen by the simulated device: %lld, the first: %s\n",
          static_cast<long long>(device_.breach_count()), device_.breaches().front().c_str());
    }
    if (!save_) return;
    if (Status failed = save_->finish()) {
      std::fprintf(stderr, "lptsend: %s\n", failed->location.c_str());
    }
  }

  std::string describe() const override { return description_; }

  const SimulatedDevice& device() const { return device_; }

 private:
  std::unique_ptr<SaveFile> save_;  // before device_, which refers to it
  SimulatedDevice device_;
  std::string description_;
  bool breaches_told_ = false;
};

}  // namespace

Result<std::unique_ptr<PortBackend>> make_simulated_backend(std::string_view options) {
  Result<SimOptions> parsed = parse_sim_options(options);
  if (!parsed.ok()) return parsed.error();
  return std::unique_ptr<PortBackend>(std::make_unique<SimulatedBackend>(parsed.value(), options));
}

const SimulatedDevice* simulated_device_of(const PortBackend& backend) {
  const auto* simulated = dynamic_cast<const SimulatedBackend*>(&backend);
  return simulated ? &simulated->device() : nullptr;
}

}  // namespace lpt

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
  /// completed here; by then the screen is all the run has left to show, so
  /// a failure goes to standard error.
  void release() override {
    if (!save_) return;
    if (Status failed = save_->finish()) {
      std::fprintf(stderr, "lptsend: %s\n", failed->location.c_str());
    }
  }

  std::string describe() const override { return description_; }

 private:
  std::unique_ptr<SaveFile> save_;  // before device_, which refers to it
  SimulatedDevice device_;
  std::string description_;
};

}  // namespace

Result<std::unique_ptr<PortBackend>> make_simulated_backend(std::string_view options) {
  Result<SimOptions> parsed = parse_sim_options(options);
  if (!parsed.ok()) return parsed.error();
  return std::unique_ptr<PortBackend>(std::make_unique<SimulatedBackend>(parsed.value(), options));
}

}  // namespace lpt

#include "platform/linux/avr/avr_port.h"

#include "platform/linux/avr/avr_firmware_file.h"

namespace lpt {

namespace {
/// Status bits other than bit 5, as an idle printer port reads them.
constexpr std::uint8_t kIdleStatus = 0xD8;
}  // namespace

AvrPort::AvrPort(const AvrOptions& options, std::string description, std::unique_ptr<ByteFile> uart)
    : options_(options), description_(std::move(description)), uart_(std::move(uart)) {}

Status AvrPort::open() {
  if (core_) return {};
  const std::string setting = "LPTSEND_PORT=" + description_;
  if (Status refused = check_avr_firmware(options_.firmware_path, setting); !refused.ok())
    return refused;
  if (!avr_simulation_built()) return make_avr_core(options_.firmware_path, nullptr).error();
  if (uart_) {
    if (Status failed = uart_->open(); !failed.ok()) return failed;
  }
  Result<std::unique_ptr<AvrCore>> core = make_avr_core(options_.firmware_path, uart_.get());
  if (!core.ok()) return core.error();
  core_ = std::move(core.value());
  // The lines stay as power-up left them (low) until the firmware has had
  // the calibration's window to set itself up.
  if (Status failed = core_->run(kStartCycles); !failed.ok()) return failed;
  for (int pulse = 0; pulse < options_.phase; ++pulse) {
    if (Status failed = step(pins::kClock, 1); !failed.ok()) return failed;
    if (Status failed = step(0, 1); !failed.ok()) return failed;
  }
  return {};
}

Status AvrPort::write_data(std::uint8_t value) {
  if (!core_) return not_open();
  drive(value);
  return uart_failure();
}

Result<std::uint8_t> AvrPort::read_status() {
  if (!core_) return not_open();
  return sample();
}

Status AvrPort::play(const Waveform& waveform, std::int64_t unit_ns,
                     std::span<std::uint8_t> samples) {
  (void)unit_ns;
  if (!core_) return not_open();
  std::size_t taken = 0;
  for (const Waveform::Step& held : waveform) {
    if (Status failed = step(held.data, held.hold_units); !failed.ok()) return failed;
    if (held.sample) samples[taken++] = sample();
  }
  return uart_failure();
}

Status AvrPort::pass_units(std::int64_t units) {
  if (!core_) return not_open();
  if (Status failed = core_->run(units * options_.cycles_per_unit); !failed.ok()) return failed;
  return uart_failure();
}

Status AvrPort::release() {
  Status failed;
  if (core_) {
    drive(0);
    // What the firmware still holds goes out of its UART, as it would on a
    // board the PC has stopped clocking.
    failed = core_->run(kDrainCycles);
  }
  if (!uart_) return failed;
  Status finished = uart_->finish();
  return failed.ok() ? finished : failed;
}

void AvrPort::drive(std::uint8_t value) {
  // The clock last when it rises and first when it falls, so the firmware
  // finds data out settled at either edge (the link never changes both).
  const bool clock = (value & pins::kClock) != 0;
  if (!clock) core_->drive(options_.clock, false);
  core_->drive(options_.out, (value & pins::kDataOut) != 0);
  if (clock) core_->drive(options_.clock, true);
}

Status AvrPort::step(std::uint8_t value, std::int64_t units) {
  drive(value);
  return core_->run(units * options_.cycles_per_unit);
}

std::uint8_t AvrPort::sample() const {
  return static_cast<std::uint8_t>(kIdleStatus | (core_->level(options_.in) ? pins::kDataIn : 0));
}

Status AvrPort::uart_failure() { return uart_ ? uart_->take_failure() : Status{}; }

PlatformError AvrPort::not_open() const {
  return PlatformError{ErrorCode::DeviceIoError, description_ + ": the firmware is not running"};
}

}  // namespace lpt

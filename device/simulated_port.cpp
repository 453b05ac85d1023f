#include "device/simulated_port.h"

#include <cstdio>

namespace lpt {

SimulatedPort::SimulatedPort(const SimOptions& options, std::string description,
                             std::unique_ptr<ByteFile> record)
    : record_(std::move(record)),
      device_(options, record_.get()),
      description_(std::move(description)) {}

Status SimulatedPort::open() {
  if (opened_ || !record_) return {};
  Status failed = record_->open();
  opened_ = failed.ok();
  return failed;
}

Status SimulatedPort::write_data(std::uint8_t value) {
  device_.write_data(value);
  return record_ ? record_->take_failure() : Status{};
}

Status SimulatedPort::release() {
  if (!breaches_told_ && device_.breach_count() > 0) {
    breaches_told_ = true;
    std::fprintf(
        stderr, "lptsend: wire-rule breaches seen by the simulated device: %lld, the first: %s\n",
        static_cast<long long>(device_.breach_count()), device_.breaches().front().c_str());
  }
  return record_ ? record_->finish() : Status{};
}

}  // namespace lpt

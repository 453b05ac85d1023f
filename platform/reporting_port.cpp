#include "platform/reporting_port.h"

#include "platform/text.h"

#include <string>

namespace lpt {

void ReportingPort::ensure_open() {
  if (opened_) return;
  opened_ = true;
  if (Status failed = backend_.open()) errors_.report(*failed);
}

void ReportingPort::port_out(std::uint16_t address, std::uint8_t value) {
  ensure_open();
  if (address != data_port) {
    errors_.report({ErrorCode::BadFileNameOrNumber, "writing port " + hex_text(address, 3) +
                                                        ": only the data register can be written"});
  }
  if (Status failed = backend_.write_data(value)) errors_.report(*failed);
}

std::uint8_t ReportingPort::port_in(std::uint16_t address) {
  ensure_open();
  if (address != status_port) {
    errors_.report({ErrorCode::BadFileNameOrNumber, "reading port " + hex_text(address, 3) +
                                                        ": only the status register can be read"});
  }
  Result<std::uint8_t> status = backend_.read_status();
  if (!status.ok()) errors_.report(status.error());
  return status.value();
}

}  // namespace lpt

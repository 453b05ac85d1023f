#pragma once

#include "platform/port.h"
#include "platform/port_backend.h"
#include "platform/termination.h"

namespace lpt {

/// The link's Port over a PortBackend. Opens the backend at the first access
/// and hands any failure of the backend to the error report, which ends the
/// run. Does not own the backend.
class ReportingPort final : public Port {
 public:
  ReportingPort(PortBackend& backend, ErrorReport& errors) : backend_(backend), errors_(errors) {}

  void port_out(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t port_in(std::uint16_t address) override;

 private:
  void ensure_open();

  PortBackend& backend_;
  ErrorReport& errors_;
  bool opened_ = false;
};

}  // namespace lpt

#include "program/system_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/disk_files.h"
#include "platform/linux/emergency.h"
#include "platform/linux/privileges.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/system_terminal.h"
#include "platform/reporting_port.h"
#include "program/port_setup.h"

namespace lpt {

namespace {

/// Stands in for a port that cannot be had: its first use reports why.
class RefusedPort final : public Port {
 public:
  RefusedPort(ErrorReport& errors, PlatformError refusal)
      : errors_(errors), refusal_(std::move(refusal)) {}
  void port_out(std::uint16_t, std::uint8_t) override { errors_.report(refusal_); }
  std::uint8_t port_in(std::uint16_t) override { errors_.report(refusal_); }

 private:
  ErrorReport& errors_;
  PlatformError refusal_;
};

}  // namespace

std::optional<int> answer_information_request(int argc, char** argv, const char* program,
                                              const char* usage) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program, LPTSEND_VERSION);
    return 0;
  }
  return std::nullopt;
}

Result<std::unique_ptr<SystemSession>> SystemSession::start() {
  install_signal_handlers();
  const std::unique_ptr<IdentityCalls> identity = make_system_identity_calls();
  const bool privileged = holds_set_id_privilege(*identity);

  Result<std::unique_ptr<PortBackend>> chosen = port_backend_from_environment();
  std::unique_ptr<PortBackend> backend;
  std::optional<PlatformError> refusal;
  std::string name;
  if (chosen.ok()) {
    backend = std::move(chosen.value());
    name = backend->describe();
    // Only ioperm may use the privilege, so such a port is taken now; every
    // other port is opened later, as the user.
    if (privileged && chosen_port_opens_with_privilege()) refusal = backend->open();
  } else {
    refusal = chosen.error();
    const char* setting = std::getenv("LPTSEND_PORT");
    name = setting && *setting ? setting : "the default port";
  }
  if (Status failed = give_up_set_id_privilege(*identity)) {
    if (backend) backend->release();
    return *failed;
  }
  return std::unique_ptr<SystemSession>(
      new SystemSession(std::move(backend), std::move(refusal), std::move(name)));
}

std::unique_ptr<SystemSession> SystemSession::start_or_explain(const char* program) {
  Result<std::unique_ptr<SystemSession>> started = start();
  if (started.ok()) return std::move(started.value());
  std::fprintf(stderr, "%s: %s (%s)\n", program, error_message(started.error().code),
               started.error().location.c_str());
  return nullptr;
}

SystemSession::SystemSession(std::unique_ptr<PortBackend> backend,
                             std::optional<PlatformError> port_refusal, std::string port_name)
    : backend_(std::move(backend)),
      port_name_(std::move(port_name)),
      files_(make_disk_files()),
      termination_(*files_),
      signals_(termination_),
      console_(make_system_console(signals_)),
      keyboard_(make_system_keyboard(signals_)),
      clock_(make_system_clock()),
      errors_(*console_, *keyboard_, termination_) {
  if (port_refusal) {
    port_ = std::make_unique<RefusedPort>(errors_, std::move(*port_refusal));
  } else {
    port_ = std::make_unique<ReportingPort>(*backend_, errors_);
  }
}

SystemSession::~SystemSession() {
  if (backend_) backend_->release();
}

}  // namespace lpt

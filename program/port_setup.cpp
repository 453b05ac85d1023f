#include "program/port_setup.h"

#include <cstdlib>

#include "device/sim_backend.h"
#include "platform/io_port_backend.h"
#include "platform/linux/ppdev_backend.h"
#include "platform/linux/privileges.h"
#include "platform/linux/trace_backend.h"
#include "platform/port_selection.h"

namespace lpt {

namespace {

Result<std::unique_ptr<PortBackend>> chosen_backend(const PortChoice& choice) {
  if (choice.kind == PortChoice::Kind::DirectIo) {
    // Keeps set-user-ID privilege until its ioperm, then gives it up.
    return make_io_backend(choice.argument);
  }
  // No other backend needs privilege: it goes before anything is opened.
  if (Status failed = give_up_set_id_privilege(*make_system_identity_calls())) return *failed;
  if (choice.kind == PortChoice::Kind::Simulated) return make_simulated_backend(choice.argument);
  return make_ppdev_backend(choice.argument);
}

}  // namespace

Result<std::unique_ptr<PortBackend>> port_backend_from_environment() {
  Result<PortChoice> choice = parse_port_choice(std::getenv("LPTSEND_PORT"));
  if (!choice.ok()) return choice.error();
  Result<std::unique_ptr<PortBackend>> backend = chosen_backend(choice.value());
  if (!backend.ok()) return backend;
  const char* trace_path = std::getenv("LPTSEND_TRACE");
  if (trace_path == nullptr || *trace_path == '\0') return backend;
  return make_trace_backend(std::move(backend.value()), trace_path, make_monotonic_clock());
}

}  // namespace lpt

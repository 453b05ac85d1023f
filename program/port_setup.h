#pragma once
// The adapter a run drives, made from the settings.

#include <memory>

#include "platform/linux/files/output_guard.h"
#include "platform/port.h"
#include "platform/signal_checks.h"
#include "program/port_setting.h"

namespace lpt {

/// Who drives the port: the link, which keeps the wire's rules, or the
/// cable check, which sets single lines as the user asks.
enum class PortUser { Link, Probe };

/// What the port is made for, beyond the setting.
struct PortContext {
  PortUser user = PortUser::Link;
  /// The files the trace and the save file must never be (not owned; null:
  /// none).
  const OutputGuard* guard = nullptr;
  /// Where an open or write of theirs that a signal interrupts is a check
  /// point (not owned; may be null).
  SignalChecks* signals = nullptr;
};

/// The adapter `setting` names, not yet opened, wrapped in a signal trace
/// to setting.trace_path when that is not empty (the trace file is opened
/// with the port, in open()). For the probe the simulated device tells no
/// breach of the link's rules. Refused with a message where the adapter
/// cannot be made here (direct I/O on a processor without I/O ports).
Result<std::unique_ptr<Port>> make_port(const PortSetting& setting,
                                        const PortContext& context = {});

}  // namespace lpt

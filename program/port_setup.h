#pragma once
// The adapter a run drives, made from the settings.

#include <memory>

#include "platform/port.h"
#include "program/adapter_table.h"
#include "program/port_setting.h"

namespace lpt {

/// The adapter `setting` names (its table row's factory), not yet opened,
/// wrapped in a signal trace to setting.trace_path when that is not empty
/// (the trace file is opened with the port, in open()). For the probe the
/// simulated device tells no breach of the link's rules. Refused with a
/// message where the adapter cannot be made here (direct I/O on a
/// processor without I/O ports, FTDI in a build without libftdi1).
Result<std::unique_ptr<Port>> make_port(const PortSetting& setting,
                                        const PortContext& context = {});

}  // namespace lpt

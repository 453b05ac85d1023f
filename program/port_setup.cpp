#include "program/port_setup.h"

#include "platform/linux/system/system_clock.h"
#include "platform/linux/trace/trace_port.h"

namespace lpt {

Result<std::unique_ptr<Port>> make_port(const PortSetting& setting, const PortContext& context) {
  Result<std::unique_ptr<Port>> adapter =
      setting.adapter->make(setting.options, setting.text, context);
  if (!adapter.ok() || setting.trace_path.empty()) return adapter;
  return make_trace_port(std::move(adapter.value()), setting.trace_path, make_monotonic_clock(),
                         context.guard, context.signals);
}

}  // namespace lpt

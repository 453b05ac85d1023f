#include "program/port_setup.h"

#include "platform/linux/files/output_guard.h"
#include "platform/linux/system/system_clock.h"
#include "platform/linux/trace/trace_port.h"

namespace lpt {

Result<std::unique_ptr<Port>> make_port(const PortSetting& setting, const PortContext& context) {
  const AdapterEntry& row = *setting.adapter;
  // Refused before either is opened, so that neither is emptied; the open
  // checks it again for a file that a link makes one only once created.
  if (row.output != nullptr && !setting.trace_path.empty()) {
    const AdapterOutput output = row.output(setting.options);
    if (!output.path.empty() && name_one_file(output.path, setting.trace_path)) {
      return bad_setting("LPTSEND_TRACE=" + setting.trace_path + ": that is the file " +
                         output.named_by + " writes as well; name another file");
    }
  }
  Result<std::unique_ptr<Port>> adapter = row.make(setting.options, setting.text, context);
  if (!adapter.ok() || setting.trace_path.empty()) return adapter;
  const StoppedLines stopped =
      row.holds_lines_when_stopped ? StoppedLines::held : StoppedLines::given_back;
  return make_trace_port(std::move(adapter.value()), setting.trace_path, make_monotonic_clock(),
                         context.guard, context.signals, stopped);
}

}  // namespace lpt

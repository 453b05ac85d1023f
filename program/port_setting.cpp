#include "program/port_setting.h"

namespace lpt {

Result<PortSetting> parse_port_setting(const char* port, const char* trace) {
  PortSetting setting;
  setting.text = port ? port : "";
  setting.trace_path = trace ? trace : "";
  setting.adapter = adapter_for(setting.text);
  if (setting.adapter == nullptr) {
    return bad_setting("LPTSEND_PORT='" + setting.text + "': use " + accepted_settings());
  }
  Result<std::any> options = setting.adapter->parse(setting.text);
  if (!options.ok()) return options.error();
  setting.options = std::move(options.value());
  return setting;
}

}  // namespace lpt

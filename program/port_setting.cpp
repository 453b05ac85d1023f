#include "program/port_setting.h"

#include "platform/linux/io/direct_io_port.h"

namespace lpt {

Result<PortSetting> parse_port_setting(const char* port, const char* trace) {
  PortSetting setting;
  setting.text = port ? port : "";
  setting.trace_path = trace ? trace : "";
  const std::string_view text = setting.text;
  if (text.empty()) {
    setting.adapter = PpdevSetting{kDefaultPortDevice, true};
  } else if (text.starts_with("/")) {
    setting.adapter = PpdevSetting{setting.text};
  } else if (text.starts_with("io:")) {
    Result<std::uint16_t> base = parse_io_base(text.substr(3));
    if (!base.ok()) return base.error();
    setting.adapter = DirectIoSetting{base.value()};
  } else if (text == "sim" || text.starts_with("sim:")) {
    Result<SimOptions> options = parse_sim_options(text == "sim" ? "" : text.substr(4));
    if (!options.ok()) return options.error();
    setting.adapter = SimulatedSetting{options.value()};
  } else if (text.starts_with("gpio:")) {
    Result<GpioOptions> options = parse_gpio_options(text.substr(5));
    if (!options.ok()) return options.error();
    setting.adapter = GpioSetting{options.value()};
  } else if (text == "ftdi" || text.starts_with("ftdi:")) {
    Result<FtdiOptions> options = parse_ftdi_options(text == "ftdi" ? "" : text.substr(5));
    if (!options.ok()) return options.error();
    setting.adapter = FtdiSetting{options.value()};
  } else {
    return bad_setting("LPTSEND_PORT='" + setting.text +
                       "': use a ppdev device such as /dev/parport0, io:0xBASE (for example "
                       "io:0x378), gpio:CHIP:OUT,CLOCK,IN (for example "
                       "gpio:gpiochip0:GPIO17,GPIO27,GPIO22), ftdi[:OPTIONS] or sim");
  }
  return setting;
}

}  // namespace lpt

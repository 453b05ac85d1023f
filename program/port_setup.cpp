#include "program/port_setup.h"

#include "device/simulated_port.h"
#include "platform/linux/files/save_file.h"
#include "platform/linux/ftdi/ftdi_port.h"
#include "platform/linux/gpio/gpio_port.h"
#include "platform/linux/io/io_port.h"
#include "platform/linux/ppdev/ppdev_port.h"
#include "platform/linux/system/system_clock.h"
#include "platform/linux/trace/trace_port.h"

#include <variant>

namespace lpt {

namespace {

struct AdapterMaker {
  const PortSetting& setting;
  const PortContext& context;

  Result<std::unique_ptr<Port>> operator()(const PpdevSetting& ppdev) const {
    return make_ppdev_port(ppdev.device_path, ppdev.by_default);
  }
  Result<std::unique_ptr<Port>> operator()(const DirectIoSetting& io) const {
    return make_io_port(io.base);
  }
  Result<std::unique_ptr<Port>> operator()(const SimulatedSetting& sim) const {
    std::unique_ptr<ByteFile> save;
    if (!sim.options.save_path.empty()) {
      save = std::make_unique<SaveFile>(sim.options.save_path, context.guard, context.signals);
    }
    auto port = std::make_unique<SimulatedPort>(sim.options, setting.text, std::move(save));
    // The probe is not the link: its single lines break the link's rules
    // on purpose.
    if (context.user == PortUser::Probe) port->keep_breaches_untold();
    return std::unique_ptr<Port>(std::move(port));
  }
  Result<std::unique_ptr<Port>> operator()(const GpioSetting& gpio) const {
    return make_gpio_port(gpio.options, setting.text);
  }
  Result<std::unique_ptr<Port>> operator()(const FtdiSetting& ftdi) const {
    return make_ftdi_port(ftdi.options, setting.text);
  }
};

}  // namespace

Result<std::unique_ptr<Port>> make_port(const PortSetting& setting, const PortContext& context) {
  // Refused before either is opened, so that neither is emptied; the open
  // checks it again for a file that a link makes one only once created.
  const auto* sim = std::get_if<SimulatedSetting>(&setting.adapter);
  if (sim != nullptr && !sim->options.save_path.empty() && !setting.trace_path.empty() &&
      name_one_file(sim->options.save_path, setting.trace_path)) {
    return bad_setting("LPTSEND_TRACE=" + setting.trace_path + ": that is the file " +
                       "LPTSEND_PORT=sim:...,save=" + sim->options.save_path +
                       " writes as well; name another file");
  }
  Result<std::unique_ptr<Port>> adapter =
      std::visit(AdapterMaker{setting, context}, setting.adapter);
  if (!adapter.ok() || setting.trace_path.empty()) return adapter;
  // The simulated device stops with the program, its lines as they were.
  const StoppedLines stopped = std::holds_alternative<SimulatedSetting>(setting.adapter)
                                   ? StoppedLines::held
                                   : StoppedLines::given_back;
  return make_trace_port(std::move(adapter.value()), setting.trace_path, make_monotonic_clock(),
                         context.guard, context.signals, stopped);
}

}  // namespace lpt

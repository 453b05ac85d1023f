#include "program/port_setup.h"

#include "device/simulated_port.h"
#include "platform/linux/ftdi_port.h"
#include "platform/linux/io_port.h"
#include "platform/linux/ppdev_port.h"
#include "platform/linux/save_file.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/trace_port.h"

namespace lpt {

namespace {

struct AdapterMaker {
  const PortSetting& setting;

  Result<std::unique_ptr<Port>> operator()(const PpdevSetting& ppdev) const {
    return make_ppdev_port(ppdev.device_path);
  }
  Result<std::unique_ptr<Port>> operator()(const DirectIoSetting& io) const {
    return make_io_port(io.base);
  }
  Result<std::unique_ptr<Port>> operator()(const SimulatedSetting& sim) const {
    std::unique_ptr<ByteFile> save;
    if (!sim.options.save_path.empty()) save = std::make_unique<SaveFile>(sim.options.save_path);
    return std::unique_ptr<Port>(
        std::make_unique<SimulatedPort>(sim.options, setting.text, std::move(save)));
  }
  Result<std::unique_ptr<Port>> operator()(const FtdiSetting& ftdi) const {
    return make_ftdi_port(ftdi.options, setting.text);
  }
};

}  // namespace

Result<std::unique_ptr<Port>> make_port(const PortSetting& setting) {
  Result<std::unique_ptr<Port>> adapter = std::visit(AdapterMaker{setting}, setting.adapter);
  if (!adapter.ok() || setting.trace_path.empty()) return adapter;
  return make_trace_port(std::move(adapter.value()), setting.trace_path, make_monotonic_clock());
}

}  // namespace lpt

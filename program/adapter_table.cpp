#include "program/adapter_table.h"

#include "device/sim_options.h"
#include "device/simulated_port.h"
#include "platform/linux/avr/avr_options.h"
#include "platform/linux/avr/avr_port.h"
#include "platform/linux/files/save_file.h"
#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/linux/ftdi/ftdi_port.h"
#include "platform/linux/ftdi/ftdi_present.h"
#include "platform/linux/ftdi/ftdi_wiring.h"
#include "platform/linux/gpio/gpio_options.h"
#include "platform/linux/gpio/gpio_port.h"
#include "platform/linux/gpio/gpio_present.h"
#include "platform/linux/gpio/gpio_wiring.h"
#include "platform/linux/io/io_options.h"
#include "platform/linux/io/io_port.h"
#include "platform/linux/ppdev/ppdev_options.h"
#include "platform/linux/ppdev/ppdev_port.h"
#include "platform/linux/ppdev/ppdev_present.h"

namespace lpt {

namespace {

using Made = Result<std::unique_ptr<Port>>;

/// A row's parse from a parser of the adapter's own type.
template <class Options>
Result<std::any> held(Result<Options> parsed) {
  if (!parsed.ok()) return parsed.error();
  return std::any(std::move(parsed.value()));
}

/// The text after "NAME:", "" for a bare "NAME".
std::string_view after_name(std::string_view setting, std::string_view name) {
  return setting.size() > name.size() ? setting.substr(name.size() + 1) : std::string_view();
}

/// "NAME" or "NAME:..."; with `bare` false only the latter.
bool named(std::string_view setting, std::string_view name, bool bare) {
  if (bare && setting == name) return true;
  return setting.size() > name.size() && setting.starts_with(name) && setting[name.size()] == ':';
}

ProbeWiring parallel_port_lines(const std::any&) { return parallel_port_wiring(); }

const AdapterEntry kAdapters[] = {
    {
        // ppdev: a device path, or nothing for the default port.
        [](std::string_view s) { return s.empty() || s.starts_with("/"); },
        [](std::string_view s) -> Result<std::any> {
          if (s.empty()) return std::any(PpdevOptions{kDefaultPortDevice, true});
          return std::any(PpdevOptions{std::string(s), false});
        },
        [](const std::any& options, const std::string&, const PortContext&) -> Made {
          const auto& ppdev = std::any_cast<const PpdevOptions&>(options);
          return make_ppdev_port(ppdev.device_path, ppdev.by_default, missing_port_advice);
        },
        "  /dev/parportN   a port through the kernel's ppdev driver (default\n"
        "                  /dev/parport0)\n",
        "a ppdev device such as /dev/parport0",
        "/dev/parportN",
        nullptr,
        nullptr,
        false,
        false,
        parallel_ports_present,
        parallel_port_lines,
        false,
        nullptr,
    },
    {
        // Direct port I/O.
        [](std::string_view s) { return named(s, "io", false); },
        [](std::string_view s) { return held(parse_io_base(after_name(s, "io"))); },
        [](const std::any& options, const std::string&, const PortContext&) -> Made {
          return make_io_port(std::any_cast<std::uint16_t>(options));
        },
        "  io:0xBASE       direct port I/O at BASE, e.g. io:0x378 (root or CAP_SYS_RAWIO)\n",
        "io:0xBASE (for example io:0x378)",
        "io:0xBASE",
        nullptr,
        nullptr,
        true,
        false,
        nullptr,
        parallel_port_lines,
        false,
        nullptr,
    },
    {
        // GPIO lines through the kernel's GPIO character device.
        [](std::string_view s) { return named(s, "gpio", false); },
        [](std::string_view s) { return held(parse_gpio_options(after_name(s, "gpio"))); },
        [](const std::any& options, const std::string& setting, const PortContext&) -> Made {
          return make_gpio_port(std::any_cast<const GpioOptions&>(options), setting);
        },
        "  gpio:CHIP:OUT,CLOCK,IN[,bias=pull-up|pull-down|disable]\n"
        "                  three GPIO lines by offset or name (!NAME: active-low),\n"
        "                  e.g. gpio:gpiochip0:GPIO17,GPIO27,GPIO22 on a Raspberry Pi\n",
        "gpio:CHIP:OUT,CLOCK,IN (for example gpio:gpiochip0:GPIO17,GPIO27,GPIO22)",
        "gpio:CHIP:OUT,CLOCK,IN",
        "On GPIO it shows the IN line, and the keys set OUT and CLOCK.\n",
        nullptr,
        false,
        false,
        gpio_chips_present,
        [](const std::any& options) {
          return gpio_wiring(std::any_cast<const GpioOptions&>(options));
        },
        false,
        nullptr,
    },
    {
        // An FTDI chip in synchronous bit-bang mode.
        [](std::string_view s) { return named(s, "ftdi", true); },
        [](std::string_view s) { return held(parse_ftdi_options(after_name(s, "ftdi"))); },
        [](const std::any& options, const std::string& setting, const PortContext&) -> Made {
          return make_ftdi_port(std::any_cast<const FtdiOptions&>(options), setting);
        },
        "  ftdi[:OPTIONS]  an FTDI USB chip in synchronous bit-bang mode, e.g.\n"
        "                  ftdi:type=232H,serial=FT6ZXQ1Y\n",
        "ftdi[:OPTIONS]",
        "ftdi[:OPTIONS]",
        nullptr,
        "On an FTDI chip it also plays a pattern on data out (the clock held) and\n"
        "shows what data in read: with OUT wired to IN, whether the chip's samples\n"
        "line up as lptsend expects (key L repeats it).\n",
        false,
        false,
        ftdi_devices_present,
        [](const std::any& options) {
          return ftdi_wiring(std::any_cast<const FtdiOptions&>(options));
        },
        false,
        nullptr,
    },
    {
        // An AVR firmware run in simavr, in lock-step with the link.
        [](std::string_view s) { return named(s, "avr", false); },
        [](std::string_view s) { return held(parse_avr_options(after_name(s, "avr"))); },
        [](const std::any& options, const std::string& setting,
           const PortContext& context) -> Made {
          const auto& avr = std::any_cast<const AvrOptions&>(options);
          std::unique_ptr<ByteFile> save;
          if (!avr.save_path.empty()) {
            save = std::make_unique<SaveFile>(avr.save_path, "the firmware's save file",
                                              "LPTSEND_PORT=avr:...,save=" + avr.save_path,
                                              context.guard, context.signals);
          }
          return std::unique_ptr<Port>(std::make_unique<AvrPort>(avr, setting, std::move(save)));
        },
        "  avr:FIRMWARE.elf[,OPTIONS]\n"
        "                  an ATmega328P firmware run in simavr as the device, e.g.\n"
        "                  avr:firmware.elf,save=received.bin\n",
        "avr:FIRMWARE.elf[,OPTIONS]",
        "avr:FIRMWARE.elf",
        nullptr,
        nullptr,
        false,
        false,
        nullptr,
        parallel_port_lines,
        // Its time stands still while the program is stopped.
        true,
        [](const std::any& options) {
          const auto& avr = std::any_cast<const AvrOptions&>(options);
          return AdapterOutput{avr.save_path, "LPTSEND_PORT=avr:...,save=" + avr.save_path};
        },
    },
    {
        // The simulated device, in this process.
        [](std::string_view s) { return named(s, "sim", true); },
        [](std::string_view s) { return held(parse_sim_options(after_name(s, "sim"))); },
        [](const std::any& options, const std::string& setting,
           const PortContext& context) -> Made {
          const auto& sim = std::any_cast<const SimOptions&>(options);
          std::unique_ptr<ByteFile> save;
          if (!sim.save_path.empty()) {
            save = std::make_unique<SaveFile>(sim.save_path, "the simulated device's save file",
                                              "LPTSEND_PORT=sim:...,save=" + sim.save_path,
                                              context.guard, context.signals);
          }
          auto port = std::make_unique<SimulatedPort>(sim, setting, std::move(save));
          // The probe is not the link: its single lines break the link's
          // rules on purpose.
          if (context.user == PortUser::Probe) port->keep_breaches_untold();
          return std::unique_ptr<Port>(std::move(port));
        },
        "  sim[:OPTIONS]   the built-in simulated device, e.g. sim:save=received.bin\n",
        "sim",
        "sim",
        nullptr,
        nullptr,
        false,
        true,
        nullptr,
        parallel_port_lines,
        true,
        [](const std::any& options) {
          const auto& sim = std::any_cast<const SimOptions&>(options);
          return AdapterOutput{sim.save_path, "LPTSEND_PORT=sim:...,save=" + sim.save_path};
        },
    },
};

/// "A, B, C or D" of each row's `field`.
std::string listed_with_or(const char* AdapterEntry::*field) {
  std::string text;
  const std::span<const AdapterEntry> rows = adapter_table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) text += i + 1 == rows.size() ? " or " : ", ";
    text += rows[i].*field;
  }
  return text;
}

}  // namespace

std::span<const AdapterEntry> adapter_table() { return kAdapters; }

const AdapterEntry* adapter_for(std::string_view setting) {
  for (const AdapterEntry& row : adapter_table()) {
    if (row.names(setting)) return &row;
  }
  return nullptr;
}

std::string accepted_settings() { return listed_with_or(&AdapterEntry::accepted); }

std::string adapter_usage_lines() {
  std::string text;
  for (const AdapterEntry& row : adapter_table()) text += row.usage;
  return text;
}

std::string adapter_forms() { return listed_with_or(&AdapterEntry::form); }

std::vector<std::string> adapters_present() {
  std::vector<std::string> lines;
  for (const AdapterEntry& row : adapter_table()) {
    if (row.present) lines.push_back(row.present());
  }
  return lines;
}

std::string adapters_present_text() {
  std::string text = "Present on this machine:";
  for (const std::string& line : adapters_present()) text += " " + line + ";";
  text.back() = '.';
  return text;
}

std::string no_default_port_advice() {
  std::string text = "No parallel port here?";
  for (const AdapterEntry& row : adapter_table()) {
    if (row.needs_no_hardware) {
      text +=
          std::string(" LPTSEND_PORT=") + row.form + " runs against the built-in simulated device.";
    }
  }
  return text + " " + adapters_present_text();
}

std::string missing_port_advice(bool default_port) {
  return default_port ? no_default_port_advice() : adapters_present_text();
}

}  // namespace lpt

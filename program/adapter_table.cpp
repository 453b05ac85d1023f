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

/// "LPTSEND_PORT=sim:...,save=PATH": the setting that named a save file,
/// as its messages quote it.
std::string save_setting(std::string_view adapter, const std::string& path) {
  return "LPTSEND_PORT=" + std::string(adapter) + ":...,save=" + path;
}

/// The save file at `path` (`whose`, for its messages), none for "".
std::unique_ptr<ByteFile> save_file(const std::string& path, const char* whose,
                                    std::string_view adapter, const PortContext& context) {
  if (path.empty()) return nullptr;
  return std::make_unique<SaveFile>(path, whose, save_setting(adapter, path), context.guard,
                                    context.signals);
}

const AdapterEntry kAdapters[] = {
    {
        // ppdev: a device path, or nothing for the default port.
        .names = [](std::string_view s) { return s.empty() || s.starts_with("/"); },
        .parse = [](std::string_view s) -> Result<std::any> {
          if (s.empty()) return std::any(PpdevOptions{kDefaultPortDevice, true});
          return std::any(PpdevOptions{std::string(s), false});
        },
        .make = [](const std::any& options, const std::string&, const PortContext&) -> Made {
          const auto& ppdev = std::any_cast<const PpdevOptions&>(options);
          return make_ppdev_port(ppdev.device_path, ppdev.by_default, missing_port_advice);
        },
        .usage = "  /dev/parportN   a port through the kernel's ppdev driver (default\n"
                 "                  /dev/parport0)\n",
        .accepted = "a ppdev device such as /dev/parport0",
        .form = "/dev/parportN",
        .present = parallel_ports_present,
        .wiring = parallel_port_lines,
    },
    {
        // Direct port I/O.
        .names = [](std::string_view s) { return named(s, "io", false); },
        .parse = [](std::string_view s) { return held(parse_io_base(after_name(s, "io"))); },
        .make = [](const std::any& options, const std::string&, const PortContext&) -> Made {
          return make_io_port(std::any_cast<std::uint16_t>(options));
        },
        .usage = "  io:0xBASE       direct port I/O at BASE, e.g. io:0x378 (root or "
                 "CAP_SYS_RAWIO)\n",
        .accepted = "io:0xBASE (for example io:0x378)",
        .form = "io:0xBASE",
        .opens_with_privilege = true,
        .wiring = parallel_port_lines,
    },
    {
        // GPIO lines through the kernel's GPIO character device.
        .names = [](std::string_view s) { return named(s, "gpio", false); },
        .parse = [](std::string_view s) { return held(parse_gpio_options(after_name(s, "gpio"))); },
        .make = [](const std::any& options, const std::string& setting, const PortContext&)
            -> Made { return make_gpio_port(std::any_cast<const GpioOptions&>(options), setting); },
        .usage = "  gpio:CHIP:OUT,CLOCK,IN[,bias=pull-up|pull-down|disable]\n"
                 "                  three GPIO lines by offset or name (!NAME: active-low),\n"
                 "                  e.g. gpio:gpiochip0:GPIO17,GPIO27,GPIO22 on a Raspberry Pi\n",
        .accepted = "gpio:CHIP:OUT,CLOCK,IN (for example gpio:gpiochip0:GPIO17,GPIO27,GPIO22)",
        .form = "gpio:CHIP:OUT,CLOCK,IN",
        .probe_keys_note = "On GPIO it shows the IN line, and the keys set OUT and CLOCK.\n",
        .present = gpio_chips_present,
        .wiring =
            [](const std::any& options) {
              return gpio_wiring(std::any_cast<const GpioOptions&>(options));
            },
    },
    {
        // An FTDI chip in synchronous bit-bang mode.
        .names = [](std::string_view s) { return named(s, "ftdi", true); },
        .parse = [](std::string_view s) { return held(parse_ftdi_options(after_name(s, "ftdi"))); },
        .make = [](const std::any& options, const std::string& setting, const PortContext&)
            -> Made { return make_ftdi_port(std::any_cast<const FtdiOptions&>(options), setting); },
        .usage = "  ftdi[:OPTIONS]  an FTDI USB chip in synchronous bit-bang mode, e.g.\n"
                 "                  ftdi:type=232H,serial=FT6ZXQ1Y\n",
        .accepted = "ftdi[:OPTIONS]",
        .form = "ftdi[:OPTIONS]",
        .probe_port_note =
            "On an FTDI chip it also plays a pattern on data out (the clock held) and\n"
            "shows what data in read: with OUT wired to IN, whether the chip's samples\n"
            "line up as lptsend expects (key L repeats it).\n",
        .present = ftdi_devices_present,
        .wiring =
            [](const std::any& options) {
              return ftdi_wiring(std::any_cast<const FtdiOptions&>(options));
            },
    },
    {
        // An AVR firmware run in simavr, in lock-step with the link.
        .names = [](std::string_view s) { return named(s, "avr", false); },
        .parse = [](std::string_view s) { return held(parse_avr_options(after_name(s, "avr"))); },
        .make = [](const std::any& options, const std::string& setting,
                   const PortContext& context) -> Made {
          const auto& avr = std::any_cast<const AvrOptions&>(options);
          return std::unique_ptr<Port>(std::make_unique<AvrPort>(
              avr, setting, save_file(avr.save_path, "the firmware's save file", "avr", context)));
        },
        .usage = "  avr:FIRMWARE.elf[,OPTIONS]\n"
                 "                  an ATmega328P firmware run in simavr as the device, e.g.\n"
                 "                  avr:firmware.elf,save=received.bin\n",
        .accepted = "avr:FIRMWARE.elf[,OPTIONS]",
        .form = "avr:FIRMWARE.elf",
        .wiring = parallel_port_lines,
        // Its time stands still while the program is stopped.
        .holds_lines_when_stopped = true,
        .output =
            [](const std::any& options) {
              const auto& avr = std::any_cast<const AvrOptions&>(options);
              return AdapterOutput{avr.save_path, save_setting("avr", avr.save_path)};
            },
    },
    {
        // The simulated device, in this process.
        .names = [](std::string_view s) { return named(s, "sim", true); },
        .parse = [](std::string_view s) { return held(parse_sim_options(after_name(s, "sim"))); },
        .make = [](const std::any& options, const std::string& setting,
                   const PortContext& context) -> Made {
          const auto& sim = std::any_cast<const SimOptions&>(options);
          auto port = std::make_unique<SimulatedPort>(
              sim, setting,
              save_file(sim.save_path, "the simulated device's save file", "sim", context));
          // The probe is not the link: its single lines break the link's
          // rules on purpose.
          if (context.user == PortUser::Probe) port->keep_breaches_untold();
          return std::unique_ptr<Port>(std::move(port));
        },
        .usage = "  sim[:OPTIONS]   the built-in simulated device, e.g. sim:save=received.bin\n",
        .accepted = "sim",
        .form = "sim",
        .needs_no_hardware = true,
        .wiring = parallel_port_lines,
        .holds_lines_when_stopped = true,
        .output =
            [](const std::any& options) {
              const auto& sim = std::any_cast<const SimOptions&>(options);
              return AdapterOutput{sim.save_path, save_setting("sim", sim.save_path)};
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

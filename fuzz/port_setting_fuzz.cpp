// Fuzzes the reading of LPTSEND_PORT and LPTSEND_TRACE (parse_port_setting):
// the choice of adapter, the direct I/O base address, the simulated
// device's options, the GPIO lines and the FTDI options.
//
// Input: LPTSEND_PORT's text up to the first NUL (environment values end at
// one); after that NUL, LPTSEND_TRACE's text up to the next. An empty input
// leaves both unset; without a NUL the trace is unset.
//
// Checked: a refusal is BadFileName with a message that names the setting;
// an accepted setting keeps both texts as given and holds only values in
// range (ppdev: a path, the default one when unset or empty; io: a base
// whose three registers fit and that lies above the motherboard's ports,
// the only adapter opened with privilege; sim: phase 0-7, counts from 0,
// bits 0-7, a save path without a comma; gpio: a chip and three different
// lines, none empty; ftdi: three different bits 0-7, a port the chip type
// has); the accepted simulated options, written out
// again, read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/sim_options.h"
#include "fuzz/fuzz_check.h"
#include "platform/linux/avr/avr_options.h"
#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/linux/gpio/gpio_options.h"
#include "platform/linux/io/io_options.h"
#include "platform/linux/ppdev/ppdev_options.h"
#include "program/port_setting.h"

namespace {

void check_refusal(const lpt::PlatformError& error, std::string_view named) {
  FUZZ_REQUIRE(error.code == lpt::ErrorCode::BadFileName);
  FUZZ_REQUIRE(error.message.find(named) != std::string::npos);
}

std::string written_out(const lpt::SimOptions& options) {
  std::string text = "phase=" + std::to_string(options.phase);
  if (options.line == lpt::SimOptions::Line::Silent) text += ",line=silent";
  if (options.line == lpt::SimOptions::Line::Stuck) text += ",line=stuck";
  if (options.bad_reply_at) text += ",bad-reply-at=" + std::to_string(*options.bad_reply_at);
  if (options.miss_pulse_at) text += ",miss-pulse-at=" + std::to_string(*options.miss_pulse_at);
  if (options.flip_received_at) {
    text += ",flip-received-at=" + std::to_string(options.flip_received_at->exchange) + ":" +
            std::to_string(options.flip_received_at->bit);
  }
  if (options.silent_at) text += ",silent-at=" + std::to_string(*options.silent_at);
  if (!options.save_path.empty()) text += ",save=" + options.save_path;
  return text;
}

/// `options`, parsed from `text`, in range and the same when written out and
/// read again.
void check_sim_options(std::string_view text, const lpt::SimOptions& options) {
  FUZZ_REQUIRE(options.phase >= 0 && options.phase <= 7);
  FUZZ_REQUIRE(!options.bad_reply_at || *options.bad_reply_at >= 0);
  FUZZ_REQUIRE(!options.miss_pulse_at || *options.miss_pulse_at >= 0);
  FUZZ_REQUIRE(!options.flip_received_at ||
               (options.flip_received_at->exchange >= 0 && options.flip_received_at->bit >= 0 &&
                options.flip_received_at->bit <= 7));
  FUZZ_REQUIRE(!options.silent_at || *options.silent_at >= 0);
  FUZZ_REQUIRE(options.save_path.find(',') == std::string::npos);
  FUZZ_REQUIRE(text.find("save=") != std::string_view::npos || options.save_path.empty());

  const lpt::Result<lpt::SimOptions> again = lpt::parse_sim_options(written_out(options));
  FUZZ_REQUIRE(again.ok());
  FUZZ_REQUIRE(again.value().phase == options.phase);
  FUZZ_REQUIRE(again.value().line == options.line);
  FUZZ_REQUIRE(again.value().bad_reply_at == options.bad_reply_at);
  FUZZ_REQUIRE(again.value().miss_pulse_at == options.miss_pulse_at);
  FUZZ_REQUIRE(again.value().flip_received_at == options.flip_received_at);
  FUZZ_REQUIRE(again.value().silent_at == options.silent_at);
  FUZZ_REQUIRE(again.value().save_path == options.save_path);
}

void check_io_base(std::string_view text, std::uint16_t base) {
  FUZZ_REQUIRE(base >= lpt::kLowestIoBase && base <= lpt::kHighestIoBase);
  FUZZ_REQUIRE(text.starts_with("0x") || text.starts_with("0X"));
  const lpt::Result<std::uint16_t> again = lpt::parse_io_base(text);
  FUZZ_REQUIRE(again.ok() && again.value() == base);
}

/// What a refusal of `text` must name: the part of the setting it refuses.
std::string named_in_refusal(std::string_view text) {
  if (text.starts_with("io:") || text.starts_with("sim:") || text.starts_with("gpio:") ||
      text.starts_with("ftdi:") || text.starts_with("avr:")) {
    return "LPTSEND_PORT=" + std::string(text);
  }
  return "LPTSEND_PORT='" + std::string(text) + "'";
}

void check_ftdi_options(const lpt::FtdiOptions& options) {
  FUZZ_REQUIRE(!options.ids.empty());
  FUZZ_REQUIRE(options.interface_index >= 0 && options.interface_index <= 3);
  FUZZ_REQUIRE(!options.interfaces || options.interface_index < *options.interfaces);
  for (const lpt::FtdiPin& pin : {options.out, options.clock, options.in}) {
    FUZZ_REQUIRE(pin.bit >= 0 && pin.bit <= 7);
  }
  FUZZ_REQUIRE(options.out.bit != options.clock.bit && options.out.bit != options.in.bit &&
               options.clock.bit != options.in.bit);
  FUZZ_REQUIRE(options.serial.find(',') == std::string::npos);
}

void check_gpio_options(const lpt::GpioOptions& options) {
  FUZZ_REQUIRE(!options.chip.empty());
  for (const lpt::GpioLineName& line : options.lines) {
    FUZZ_REQUIRE(!line.name.empty());
    FUZZ_REQUIRE(line.name.find(',') == std::string::npos);
  }
  FUZZ_REQUIRE(options.lines[0].name != options.lines[1].name &&
               options.lines[0].name != options.lines[2].name &&
               options.lines[1].name != options.lines[2].name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t end_of_port = input.find('\0');
  const bool trace_set = end_of_port != std::string::npos;
  // Each value ends at its NUL, as an environment value does.
  const std::string port_text = input.c_str();
  const std::string trace_text = trace_set ? input.c_str() + end_of_port + 1 : "";
  const char* const port = size == 0 ? nullptr : port_text.c_str();
  const char* const trace = trace_set ? trace_text.c_str() : nullptr;

  const lpt::Result<lpt::PortSetting> parsed = lpt::parse_port_setting(port, trace);
  const std::string_view text = port_text;
  if (!parsed.ok()) {
    check_refusal(parsed.error(), named_in_refusal(text));
    return 0;
  }
  const lpt::PortSetting& setting = parsed.value();
  FUZZ_REQUIRE(setting.text == port_text);
  FUZZ_REQUIRE(setting.trace_path == trace_text);
  FUZZ_REQUIRE(setting.adapter != nullptr && setting.adapter == lpt::adapter_for(text));
  FUZZ_REQUIRE(setting.opens_with_privilege() == (setting.options_as<std::uint16_t>() != nullptr));
  if (const auto* ppdev = setting.options_as<lpt::PpdevOptions>()) {
    FUZZ_REQUIRE(ppdev->device_path.starts_with("/"));
    FUZZ_REQUIRE(text.empty() ? ppdev->device_path == lpt::kDefaultPortDevice
                              : ppdev->device_path == text);
  } else if (const auto* base = setting.options_as<std::uint16_t>()) {
    FUZZ_REQUIRE(text.starts_with("io:"));
    check_io_base(text.substr(3), *base);
  } else if (const auto* sim = setting.options_as<lpt::SimOptions>()) {
    FUZZ_REQUIRE(text == "sim" || text.starts_with("sim:"));
    const std::string_view options = text == "sim" ? std::string_view() : text.substr(4);
    check_sim_options(options, *sim);
  } else if (const auto* ftdi = setting.options_as<lpt::FtdiOptions>()) {
    FUZZ_REQUIRE(text == "ftdi" || text.starts_with("ftdi:"));
    check_ftdi_options(*ftdi);
  } else if (const auto* avr = setting.options_as<lpt::AvrOptions>()) {
    FUZZ_REQUIRE(text.starts_with("avr:"));
    FUZZ_REQUIRE(!avr->firmware_path.empty());
    FUZZ_REQUIRE(avr->cycles_per_unit >= 1 && avr->cycles_per_unit <= lpt::kMaxAvrCyclesPerUnit);
    FUZZ_REQUIRE(avr->phase >= 0 && avr->phase <= 7);
  } else {
    FUZZ_REQUIRE(text.starts_with("gpio:"));
    FUZZ_REQUIRE(setting.options_as<lpt::GpioOptions>() != nullptr);
    check_gpio_options(*setting.options_as<lpt::GpioOptions>());
  }
  return 0;
}

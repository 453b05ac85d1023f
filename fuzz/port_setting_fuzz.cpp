// Fuzzes the reading of LPTSEND_PORT: the choice of adapter, the direct I/O
// base address, the simulated device's options and the FTDI options.
//
// Input: the setting's text (an environment value, so it ends at a NUL).
//
// Checked: a refusal is BadFileName with a message that names the setting;
// an accepted setting holds only values in range (ppdev: a path; io: a base
// whose three registers fit and that lies above the motherboard's ports;
// sim: phase 0-7, counts from 0, bits 0-7, a save path without a comma;
// ftdi: three different bits 0-7, a port the chip type has); the accepted
// simulated options, written out again, read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "device/sim_options.h"
#include "fuzz/fuzz_check.h"
#include "platform/linux/direct_io_port.h"
#include "platform/linux/ftdi_options.h"
#include "program/port_setting.h"

namespace {

void check_refusal(const lpt::PlatformError& error, std::string_view named) {
  FUZZ_REQUIRE(error.code == lpt::ErrorCode::BadFileName);
  FUZZ_REQUIRE(error.location.find(named) != std::string::npos);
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

void check_sim_options(std::string_view text) {
  const lpt::Result<lpt::SimOptions> parsed = lpt::parse_sim_options(text);
  if (!parsed.ok()) {
    check_refusal(parsed.error(), "LPTSEND_PORT=sim:" + std::string(text));
    return;
  }
  const lpt::SimOptions& options = parsed.value();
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

void check_io_base(std::string_view text) {
  const lpt::Result<std::uint16_t> base = lpt::parse_io_base(text);
  if (!base.ok()) {
    check_refusal(base.error(), text);
    return;
  }
  FUZZ_REQUIRE(base.value() >= lpt::kLowestIoBase && base.value() <= lpt::kHighestIoBase);
  FUZZ_REQUIRE(text.starts_with("0x") || text.starts_with("0X"));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string setting(reinterpret_cast<const char*>(data), size);
  const std::string_view text = setting.c_str();
  const lpt::Result<lpt::PortSetting> parsed = lpt::parse_port_setting(setting.c_str(), nullptr);
  if (!parsed.ok()) {
    check_refusal(parsed.error(), "LPTSEND_PORT=");
    return 0;
  }
  FUZZ_REQUIRE(parsed.value().text == text);
  const auto& adapter = parsed.value().adapter;
  if (const auto* ppdev = std::get_if<lpt::PpdevSetting>(&adapter)) {
    FUZZ_REQUIRE(ppdev->device_path.starts_with("/"));
    FUZZ_REQUIRE(text.empty() || ppdev->device_path == text);
  } else if (std::holds_alternative<lpt::DirectIoSetting>(adapter)) {
    FUZZ_REQUIRE(text.starts_with("io:"));
    check_io_base(text.substr(3));
  } else if (std::holds_alternative<lpt::SimulatedSetting>(adapter)) {
    FUZZ_REQUIRE(text == "sim" || text.starts_with("sim:"));
    check_sim_options(text == "sim" ? "" : text.substr(4));
  } else if (const auto* ftdi = std::get_if<lpt::FtdiSetting>(&adapter)) {
    FUZZ_REQUIRE(text == "ftdi" || text.starts_with("ftdi:"));
    check_ftdi_options(ftdi->options);
  }
  return 0;
}

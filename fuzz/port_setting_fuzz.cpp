// Fuzzes the reading of LPTSEND_PORT: the choice of adapter, the direct I/O
// base address and the simulated device's options.
//
// Input: the setting's text (an environment value, so it ends at a NUL).
//
// Checked: a refusal is BadFileName with a message that names the setting;
// an accepted setting holds only values in range (ppdev: a path; io: a base
// whose three registers fit and that lies above the motherboard's ports;
// sim: phase 0-7, counts from 0, bits 0-7, a save path without a comma);
// the accepted simulated options, written out again, read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/sim_options.h"
#include "fuzz/fuzz_check.h"
#include "platform/linux/direct_io_port.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string setting(reinterpret_cast<const char*>(data), size);
  const lpt::Result<lpt::PortChoice> choice = lpt::parse_port_choice(setting.c_str());
  const std::string_view text = setting.c_str();
  if (!choice.ok()) {
    check_refusal(choice.error(), "LPTSEND_PORT='" + std::string(text) + "'");
    return 0;
  }
  const lpt::PortChoice& chosen = choice.value();
  switch (chosen.kind) {
    case lpt::PortChoice::Kind::Ppdev:
      FUZZ_REQUIRE(chosen.argument.starts_with("/"));
      FUZZ_REQUIRE(text.empty() || chosen.argument == text);
      break;
    case lpt::PortChoice::Kind::DirectIo:
      FUZZ_REQUIRE(text == "io:" + chosen.argument);
      check_io_base(chosen.argument);
      break;
    case lpt::PortChoice::Kind::Simulated:
      FUZZ_REQUIRE(text == "sim" || text == "sim:" + chosen.argument);
      check_sim_options(chosen.argument);
      break;
  }
  return 0;
}

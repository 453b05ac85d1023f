#include "fake_options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace ftdi_fake {

namespace {

int parse_number(std::string_view text, int low, int high, std::string_view option) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    throw std::invalid_argument(std::string(option) + " takes a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                                std::string(text) + "\"");
  }
  return value;
}

/// "OUT,CLOCK,IN", three different pin numbers 0 to 7.
PinMap parse_pins(std::string_view text) {
  int numbers[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = i < 2 ? text.find(',') : text.size();
    if (comma == std::string_view::npos)
      throw std::invalid_argument("--pins takes OUT,CLOCK,IN, e.g. 0,1,2");
    numbers[i] = parse_number(text.substr(0, comma), 0, 7, "--pins");
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  if (numbers[0] == numbers[1] || numbers[0] == numbers[2] || numbers[1] == numbers[2]) {
    throw std::invalid_argument("--pins needs three different pins");
  }
  return {numbers[0], numbers[1], numbers[2]};
}

}  // namespace

std::string fake_usage() {
  return "usage: fake_ft232h [OPTION]...\n"
         "Poses as an FTDI chip in synchronous bit-bang mode on a USB gadget (configfs +\n"
         "FunctionFS), with the link's device on three of its pins.\n"
         "  --chip=NAME          " +
         chip_names() +
         " (default ft232h)\n"
         "  --serial=TEXT        serial number string (default LPT0001)\n"
         "  --manufacturer=TEXT  (default FTDI)   --product=TEXT (default: \"FT232H fake\")\n"
         "  --pins=OUT,CLOCK,IN  the link's pins on the bit-bang port (default 0,1,2)\n"
         "  --dead-input         the IN pin reads low whatever the device sends\n"
         "  --loopback           the IN pin reads the OUT pin (a wire from OUT to IN)\n"
         "  --bad-reply-at=K     the device answers its exchange K (0-based, once linked) wrongly\n"
         "  --device=OPTIONS     further device faults, as after LPTSEND_PORT=sim:\n"
         "  --save=PATH          write the bytes the device received to PATH\n"
         "  --stats=PATH         counters file, written on SIGUSR1 and at the end\n"
         "                       (default /tmp/fake-ftdi.stats)\n"
         "  --gadget=DIR --instance=NAME --ffs-dir=DIR --udc=NAME   where the gadget lives\n"
         "  --log-requests       print every control request on standard error\n"
         "SIGTERM or SIGINT ends the run (the files are written first).\n";
}

FakeOptions parse_fake_options(int argc, char** argv) {
  FakeOptions options;
  std::optional<std::int64_t> bad_reply_at;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const std::string value(equals == std::string_view::npos ? "" : argument.substr(equals + 1));
    const bool has_value = equals != std::string_view::npos;
    auto need_value = [&] {
      if (!has_value) throw std::invalid_argument(std::string(name) + " needs =VALUE");
    };
    if (name == "--dead-input" && !has_value) {
      options.dead_input = true;
    } else if (name == "--loopback" && !has_value) {
      options.loopback = true;
    } else if (name == "--log-requests" && !has_value) {
      options.log_requests = true;
    } else if (name == "--chip") {
      need_value();
      const auto chip = chip_named(value);
      if (!chip)
        throw std::invalid_argument("--chip takes one of " + chip_names() + ", not \"" + value +
                                    "\"");
      options.chip = *chip;
    } else if (name == "--serial" || name == "--manufacturer" || name == "--product" ||
               name == "--save" || name == "--stats" || name == "--gadget" ||
               name == "--instance" || name == "--ffs-dir" || name == "--udc") {
      need_value();
      std::string* field = name == "--serial"         ? &options.serial
                           : name == "--manufacturer" ? &options.manufacturer
                           : name == "--product"      ? &options.product
                           : name == "--save"         ? &options.save_path
                           : name == "--stats"        ? &options.stats_path
                           : name == "--gadget"       ? &options.gadget_dir
                           : name == "--instance"     ? &options.instance
                           : name == "--ffs-dir"      ? &options.ffs_dir
                                                      : &options.udc;
      *field = value;
    } else if (name == "--pins") {
      need_value();
      options.pins = parse_pins(value);
    } else if (name == "--bad-reply-at") {
      need_value();
      bad_reply_at = parse_number(value, 0, 1 << 30, "--bad-reply-at");
    } else if (name == "--device") {
      need_value();
      auto parsed = lpt::parse_sim_options(value);
      if (!parsed.ok()) throw std::invalid_argument("--device: " + parsed.error().message);
      options.device = parsed.value();
      if (!options.device.save_path.empty()) options.save_path = options.device.save_path;
    } else {
      throw std::invalid_argument("unknown argument \"" + std::string(argument) + "\"");
    }
  }
  if (bad_reply_at) options.device.bad_reply_at = bad_reply_at;
  if (options.product.empty()) options.product = options.chip.product;
  return options;
}

}  // namespace ftdi_fake

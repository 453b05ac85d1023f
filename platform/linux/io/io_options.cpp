#include "platform/linux/io/io_options.h"

#include <charconv>
#include <string>

#include "platform/console/text.h"

namespace lpt {

namespace {

PlatformError bad_base(std::string_view text, const std::string& why) {
  return bad_setting("LPTSEND_PORT=io:" + std::string(text) + ": " + why);
}

}  // namespace

Result<std::uint16_t> parse_io_base(std::string_view text) {
  if (text.empty()) return bad_base(text, "give the port's base address, for example io:0x378");
  if (!text.starts_with("0x") && !text.starts_with("0X")) {
    return bad_base(text, "write the base address in hexadecimal with 0x, for example io:0x378");
  }
  const std::string_view digits = text.substr(2);
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error == std::errc::invalid_argument ||
      end != digits.data() + digits.size()) {
    return bad_base(text, "not a hexadecimal address (for example io:0x378)");
  }
  if (error == std::errc::result_out_of_range || value > kHighestIoBase) {
    return bad_base(text,
                    "the three registers from the base must lie below 0x10000, so the "
                    "base can be at most " +
                        hex_text(kHighestIoBase));
  }
  if (value < kLowestIoBase) {
    return bad_base(text,
                    "ports below " + hex_text(kLowestIoBase) +
                        " belong to the motherboard's controllers; a parallel port is "
                        "usually at 0x378, 0x278 or 0x3BC, a PCI card's where lspci -v shows");
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace lpt

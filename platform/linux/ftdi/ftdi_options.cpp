/*
 * Turns the text after "ftdi:" into FtdiOptions, or into a refusal that quotes the whole setting
 * and lists the known options. Parsing starts from defaults and takes the items in order, and
 * small parsers return nothing for a bad value. Rules that involve several options are checked
 * after the loop, because options may come in any order. One table of chip types supplies the
 * default ids, the type= names and the port counts.
 */
#include "platform/linux/ftdi/ftdi_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>

#include "platform/option_items.h"

namespace lpt {

namespace {

// Written by hand: a change to the option names, kChipTypes or kMostFtdiWindow has to be repeated
// here.
constexpr const char* kKnownOptions =
    "type=232H|2232H|4232H|232R, id=VVVV:PPPP, serial=TEXT, port=A|B|C|D, out=N, clock=N, in=N "
    "(N a bit 0 to 7, ~N inverted), window=1..256";

// `name` must be upper case and without "FT", the form chip_type_named() compares with.
// `interfaces` counts the ports, from A on.
struct ChipType {
  const char* name;
  UsbId id;
  int interfaces;
};

// The chips' own ids, as their EEPROMs leave the factory.
constexpr ChipType kChipTypes[] = {
    {"232H", {0x0403, 0x6014}, 1},
    {"2232H", {0x0403, 0x6010}, 2},
    {"4232H", {0x0403, 0x6011}, 4},
    {"232R", {0x0403, 0x6001}, 1},
};

/// The FT-X series (FT230X, FT231X): one interface, no type= of its own.
constexpr UsbId kFtxId = {0x0403, 0x6015};

std::string upper(std::string_view text) {
  std::string result(text);
  // toupper() is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// "232h", "FT232H" and "ft232h" all find the 232H row; null means no such type. The result points
// into the static table.
const ChipType* chip_type_named(std::string_view text) {
  std::string name = upper(text);
  if (name.starts_with("FT")) name.erase(0, 2);
  for (const ChipType& type : kChipTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

/// Four hexadecimal digits, an optional 0x before them.
std::optional<std::uint16_t> parse_hex16(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // from_chars() stops at the first character that is no hex digit, so "60g1" fails on stop !=
  // end. Shorter numbers pass: "403" is 0x0403. Four digits at most always fit the 16-bit result.
  if (text.empty() || text.size() > 4 || error != std::errc() || stop != end) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<UsbId> parse_usb_id(std::string_view text) {
  // Splits at the first colon; a second one falls into the product part and fails there.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint16_t> vendor = parse_hex16(text.substr(0, colon));
  const std::optional<std::uint16_t> product = parse_hex16(text.substr(colon + 1));
  if (!vendor || !product) return std::nullopt;
  return UsbId{*vendor, *product};
}

/// "N" or "~N", N one digit 0 to 7.
std::optional<FtdiPin> parse_pin(std::string_view text) {
  FtdiPin pin;
  if (text.starts_with("~")) {
    pin.inverted = true;
    text.remove_prefix(1);
  }
  // Exactly one character may remain, which refuses "10", "~" and "~~3".
  if (text.size() != 1 || text[0] < '0' || text[0] > '7') return std::nullopt;
  pin.bit = text[0] - '0';
  return pin;
}

/// 1 to kMostFtdiWindow, decimal digits only.
std::optional<std::size_t> parse_window(std::string_view text) {
  // Three digits at most keep the sum below 1000, so it cannot overflow. Leading zeros count as
  // digits: "016" is 16, "0016" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  std::size_t window = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    window = window * 10 + static_cast<std::size_t>(c - '0');
  }
  if (window < 1 || window > kMostFtdiWindow) return std::nullopt;
  return window;
}

}  // namespace

std::string usb_id_text(UsbId id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
  return text;
}

int known_interfaces(UsbId id) {
  // The FT-X id is compared on its own because it has no row in the table. A result of 0 means the
  // id is unknown, not that the chip has no ports.
  if (id == kFtxId) return 1;
  for (const ChipType& type : kChipTypes) {
    if (type.id == id) return type.interfaces;
  }
  return 0;
}

std::string interface_name(int interface_index) {
  return std::string(1, static_cast<char>('A' + interface_index));
}

Result<FtdiOptions> parse_ftdi_options(std::string_view text) {
  FtdiOptions options;
  // Without type= or id= the list holds every id in the table. The FT-X id is not among them, so
  // such a chip has to be named by id=.
  for (const ChipType& type : kChipTypes) options.ids.push_back(type.id);
  if (text.empty()) return options;

  const std::string setting = "LPTSEND_PORT=ftdi:" + std::string(text);
  auto refuse = [&](const std::string& what) {
    return bad_setting(setting + ": " + what + " (known: " + kKnownOptions + ")");
  };

  std::set<std::string, std::less<>> seen;
  const ChipType* type = nullptr;
  bool id_given = false;
  for (const OptionItem& item : option_items(text)) {
    const std::string_view name = item.name;
    const std::string_view value = item.value;
    const std::string bad_value = "bad value in option '" + std::string(item.text) + "'";

    if (item.text.empty()) return refuse("empty option");
    if (!item.has_value) return refuse("option '" + std::string(item.text) + "' needs =VALUE");
    // A repeated name is refused even with the same value, so no option silently replaces an
    // earlier one.
    if (!seen.insert(std::string(name)).second) {
      return refuse("option '" + std::string(name) + "' given twice");
    }
    if (name == "type") {
      type = chip_type_named(value);
      if (type == nullptr) return refuse(bad_value);
      options.ids = {type->id};
      options.interfaces = type->interfaces;
    } else if (name == "id") {
      const std::optional<UsbId> id = parse_usb_id(value);
      if (!id) return refuse(bad_value);
      options.ids = {*id};
      id_given = true;
    } else if (name == "serial") {
      if (value.empty()) return refuse(bad_value);
      options.serial = std::string(value);
    } else if (name == "port") {
      const std::string port = upper(value);
      if (port.size() != 1 || port[0] < 'A' || port[0] > 'D') return refuse(bad_value);
      options.interface_index = port[0] - 'A';
    } else if (name == "out" || name == "clock" || name == "in") {
      const std::optional<FtdiPin> pin = parse_pin(value);
      if (!pin) return refuse(bad_value);
      (name == "out" ? options.out : name == "clock" ? options.clock : options.in) = *pin;
    } else if (name == "window") {
      const std::optional<std::size_t> window = parse_window(value);
      if (!window) return refuse(bad_value);
      options.window = *window;
    } else {
      return refuse("unknown option '" + std::string(name) + "'");
    }
  }

  // Each of the two replaces options.ids, so with both given the later one would win unnoticed.
  if (type != nullptr && id_given) return refuse("type= and id= both choose the chip: give one");
  // Compared after the loop because a pin left out keeps its default, which a given pin may
  // collide with. Inversion makes no difference: 3 and ~3 are the same bit.
  if (options.out.bit == options.clock.bit || options.out.bit == options.in.bit ||
      options.clock.bit == options.in.bit) {
    return refuse("out, clock and in need three different bits");
  }
  // options.interfaces is type's count: checked through type itself.
  if (type != nullptr && options.interface_index >= type->interfaces) {
    return refuse("port=" + interface_name(options.interface_index) + ": the FT" + type->name +
                  (type->interfaces == 1
                       ? " has port A only"
                       : " has ports A to " + interface_name(type->interfaces - 1)));
  }
  return options;
}

}  // namespace lpt

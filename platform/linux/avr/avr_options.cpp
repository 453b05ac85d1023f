#include "platform/linux/avr/avr_options.h"

#include <optional>
#include <set>

#include "platform/option_items.h"

namespace lpt {

namespace {

constexpr const char* kKnownOptions =
    "out=PIN, clock=PIN, in=PIN (PB0..PB5, PC0..PC5, PD0..PD7 or the Arduino names D0..D13, "
    "A0..A5), cycles=1..160000, phase=0..7, save=PATH";

}  // namespace

bool parse_avr_pin(std::string_view name, AvrPin& pin) {
  if (name.size() == 3 && (name[0] == 'P' || name[0] == 'p')) {
    const char port = static_cast<char>(name[1] & ~0x20);  // upper case
    const int bit = name[2] - '0';
    // PB6, PB7 hold the crystal and PC6 is the reset pin on these boards.
    const int last = port == 'D' ? 7 : 5;
    if ((port == 'B' || port == 'C' || port == 'D') && bit >= 0 && bit <= last) {
      pin = AvrPin{port, bit};
      return true;
    }
    return false;
  }
  if (name.size() < 2) return false;
  const std::optional<std::int64_t> number = option_count(name.substr(1));
  if (!number) return false;
  if ((name[0] == 'D' || name[0] == 'd') && *number <= 13) {
    // D0..D7 are PD0..PD7, D8..D13 are PB0..PB5.
    pin = *number <= 7 ? AvrPin{'D', static_cast<int>(*number)}
                       : AvrPin{'B', static_cast<int>(*number - 8)};
    return true;
  }
  if ((name[0] == 'A' || name[0] == 'a') && *number <= 5) {
    pin = AvrPin{'C', static_cast<int>(*number)};
    return true;
  }
  return false;
}

std::string avr_pin_name(AvrPin pin) {
  return std::string{'P', pin.port, static_cast<char>('0' + pin.bit)};
}

Result<AvrOptions> parse_avr_options(std::string_view text) {
  const std::string setting = "LPTSEND_PORT=avr:" + std::string(text);
  auto refuse = [&](const std::string& what) {
    return bad_setting(setting + ": " + what + " (known: " + kKnownOptions + ")");
  };
  const std::vector<OptionItem> items = option_items(text);
  AvrOptions options;
  if (items.front().text.empty()) {
    return bad_setting(setting +
                       ": name the firmware, an ELF file built for the ATmega328P "
                       "(for example avr:firmware/lptsend_device.elf)");
  }
  options.firmware_path = std::string(items.front().text);

  std::set<std::string, std::less<>> seen;
  for (std::size_t index = 1; index < items.size(); ++index) {
    const OptionItem& item = items[index];
    const std::string bad_value = "bad value in option '" + std::string(item.text) + "'";
    if (item.text.empty()) return refuse("empty option");
    // The last of two would win unseen: a setting says each thing once.
    if (!seen.insert(std::string(item.name)).second) {
      return refuse("option '" + std::string(item.name) + "' given twice");
    }
    if (item.name == "out" || item.name == "clock" || item.name == "in") {
      AvrPin& pin = item.name == "out"     ? options.out
                    : item.name == "clock" ? options.clock
                                           : options.in;
      if (!parse_avr_pin(item.value, pin)) {
        return refuse("the ATmega328P has no pin '" + std::string(item.value) + "'");
      }
    } else if (item.name == "cycles") {
      const std::optional<std::int64_t> cycles = option_count(item.value);
      if (!cycles || *cycles < 1 || *cycles > kMaxAvrCyclesPerUnit) return refuse(bad_value);
      options.cycles_per_unit = *cycles;
    } else if (item.name == "phase") {
      const std::optional<std::int64_t> phase = option_count(item.value);
      if (!phase || *phase > 7) return refuse(bad_value);
      options.phase = static_cast<int>(*phase);
    } else if (item.name == "save") {
      if (item.value.empty()) return refuse(bad_value);
      options.save_path = std::string(item.value);
    } else {
      return refuse("unknown option '" + std::string(item.name) + "'");
    }
  }
  if (options.out == options.clock || options.out == options.in || options.clock == options.in) {
    return refuse("out, clock and in must be three different pins (now " +
                  avr_pin_name(options.out) + ", " + avr_pin_name(options.clock) + ", " +
                  avr_pin_name(options.in) + ")");
  }
  return options;
}

}  // namespace lpt

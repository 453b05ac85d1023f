#include "program/probe_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/console/text.h"
#include "platform/port.h"

namespace lpt {

namespace {

constexpr std::size_t kRowWidth = 79;

/// The width of the place column: "pin 15" on a parallel port, the longest
/// line name on GPIO.
int place_width(const ProbeWiring& wiring) {
  std::size_t width = 6;
  for (const auto* lines : {&wiring.inputs, &wiring.outputs}) {
    for (const ProbeLine& line : *lines) width = std::max(width, line.place.size());
  }
  return static_cast<int>(std::min<std::size_t>(width, 40));
}

std::string row(const ProbeLine& line, int width, const char* register_name, std::uint8_t value) {
  const bool bit = (value >> line.bit) & 1;
  const bool high = bit != line.inverted;
  char text[160];
  std::snprintf(text, sizeof text, "  %-*s  %-8s  %s bit %d = %d   %-4s  %s", width,
                line.place.c_str(), line.name.c_str(), register_name, line.bit, bit ? 1 : 0,
                high ? "high" : "low", line.note.c_str());
  std::string trimmed = trim_right(text);
  if (trimmed.size() > kRowWidth) trimmed.resize(kRowWidth);
  return trimmed;
}

std::vector<std::string> rows(const std::string& title, const std::vector<ProbeLine>& lines,
                              int width, const char* register_name, std::uint8_t value) {
  std::vector<std::string> shown = {title};
  for (const ProbeLine& line : lines) shown.push_back(row(line, width, register_name, value));
  return shown;
}

ProbeLine gpio_line(const GpioLineName& line, const char* use, int bit) {
  std::string place = "line " + line.name;
  if (place.size() > kRowWidth / 2) place.resize(kRowWidth / 2);
  return {place, use, bit, line.active_low, line.active_low ? "active-low" : ""};
}

/// "bit 2 (ADBUS2/RTS#)": the chip's bit, its pin on the port's bus of an
/// FT232H or FT2232H (BDBUS on port B) and, on port A, its name on an FT232R.
ProbeLine ftdi_line(const FtdiPin& pin, int interface_index, const char* use, int bit) {
  static const char* const kFt232rNames[] = {"TXD",  "RXD",  "RTS#", "CTS#",
                                             "DTR#", "DSR#", "DCD#", "RI#"};
  const std::string number = std::to_string(pin.bit);
  std::string place = "bit " + number + " (" + interface_name(interface_index) + "DBUS" + number;
  if (interface_index == 0) place += std::string("/") + kFt232rNames[pin.bit & 7];
  place += ")";
  return {place, use, bit, pin.inverted, pin.inverted ? "inverted (~)" : ""};
}

}  // namespace

const ProbeWiring& parallel_port_wiring() {
  static const ProbeWiring wiring{
      {
          {"pin 15", "nError", 3, false, ""},
          {"pin 13", "Select", 4, false, ""},
          {"pin 12", "PaperOut", pins::kDataInBit, false, "data in: the device's data line"},
          {"pin 10", "nAck", 6, false, ""},
          {"pin 11", "Busy", 7, true, "(the bit reads inverted)"},
      },
      {
          {"pin 2", "data out", 0, false, ""},
          {"pin 3", "clock", 1, false, ""},
      },
      {"Keys: 2 = pin 2 high/low, 3 = pin 3 high/low, 0 = both low, ESC = quit",
       "      (the port is left with the clock low)"},
  };
  return wiring;
}

ProbeWiring gpio_wiring(const GpioOptions& options) {
  return {
      {gpio_line(options.line(GpioRole::In), "data in", pins::kDataInBit)},
      {gpio_line(options.line(GpioRole::Out), "data out", 0),
       gpio_line(options.line(GpioRole::Clock), "clock", 1)},
      {"Keys: 2 = data out high/low, 3 = clock high/low, 0 = both low, ESC = quit",
       "      (the lines are left with the clock low)"},
  };
}

ProbeWiring ftdi_wiring(const FtdiOptions& options) {
  return {
      {ftdi_line(options.in, options.interface_index, "data in", pins::kDataInBit)},
      {ftdi_line(options.out, options.interface_index, "data out", 0),
       ftdi_line(options.clock, options.interface_index, "clock", 1)},
      {"Keys: 2 = data out high/low, 3 = clock high/low, 0 = both low, ESC = quit",
       "      (the pins are left with the clock low)",
       "      L = loopback check: wire OUT (data out) to IN (data in) first"},
  };
}

std::string probe_title(const std::string& port_description) {
  return "lptsend-probe " LPTSEND_VERSION ": cable check on " + port_description;
}

std::vector<std::string> probe_input_rows(std::uint8_t status, const ProbeWiring& wiring) {
  const std::string title = std::string(wiring.inputs.size() == 1 ? "Input" : "Inputs") +
                            ", status register " + hex_text(status, 2) + ":";
  return rows(title, wiring.inputs, place_width(wiring), "status", status);
}

std::vector<std::string> probe_output_rows(std::uint8_t data, const ProbeWiring& wiring) {
  return rows("Outputs, data register " + hex_text(data, 2) + ":", wiring.outputs,
              place_width(wiring), "data", data);
}

std::vector<std::string> probe_key_rows(const ProbeWiring& wiring) { return wiring.key_rows; }

std::uint8_t probe_data_after_key(const std::string& key, std::uint8_t data) {
  if (key == "2") return static_cast<std::uint8_t>(data ^ pins::kDataOut);
  if (key == "3") return static_cast<std::uint8_t>(data ^ pins::kClock);
  if (key == "0") return 0;
  return data;
}

}  // namespace lpt

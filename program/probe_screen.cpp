#include "program/probe_screen.h"

#include <cstdio>

#include "platform/port.h"
#include "platform/console/text.h"

namespace lpt {

namespace {

struct Line {
  int pin;
  const char* name;
  int bit;
  bool inverted;  // the register bit reads the opposite of the pin's level
  const char* note;
};

// The status register's five inputs, in the order of their bits.
constexpr Line kInputs[] = {
    {15, "nError", 3, false, ""},
    {13, "Select", 4, false, ""},
    {12, "PaperOut", pins::kDataInBit, false, "data in: the device's data line"},
    {10, "nAck", 6, false, ""},
    {11, "Busy", 7, true, "(the bit reads inverted)"},
};

constexpr Line kOutputs[] = {
    {2, "data out", 0, false, ""},
    {3, "clock", 1, false, ""},
};

std::string row(const Line& line, const char* register_name, std::uint8_t value) {
  const bool bit = (value >> line.bit) & 1;
  const bool high = bit != line.inverted;
  char text[96];
  std::snprintf(text, sizeof text, "  pin %-2d  %-8s  %s bit %d = %d   %-4s  %s", line.pin,
                line.name, register_name, line.bit, bit ? 1 : 0, high ? "high" : "low", line.note);
  return trim_right(text);
}

}  // namespace

std::string probe_title(const std::string& port_description) {
  return "lptsend-probe " LPTSEND_VERSION ": cable check on " + port_description;
}

std::vector<std::string> probe_input_rows(std::uint8_t status) {
  std::vector<std::string> rows = {"Inputs, status register " + hex_text(status, 2) + ":"};
  for (const Line& line : kInputs) rows.push_back(row(line, "status", status));
  return rows;
}

std::vector<std::string> probe_output_rows(std::uint8_t data) {
  std::vector<std::string> rows = {"Outputs, data register " + hex_text(data, 2) + ":"};
  for (const Line& line : kOutputs) rows.push_back(row(line, "data", data));
  return rows;
}

std::vector<std::string> probe_key_rows() {
  return {"Keys: 2 = pin 2 high/low, 3 = pin 3 high/low, 0 = both low, ESC = quit",
          "      (the port is left with the clock low)"};
}

std::uint8_t probe_data_after_key(const std::string& key, std::uint8_t data) {
  if (key == "2") return static_cast<std::uint8_t>(data ^ pins::kDataOut);
  if (key == "3") return static_cast<std::uint8_t>(data ^ pins::kClock);
  if (key == "0") return 0;
  return data;
}

}  // namespace lpt

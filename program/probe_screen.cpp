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

}  // namespace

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

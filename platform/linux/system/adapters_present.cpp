#include "platform/linux/system/adapters_present.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/linux/gpio/gpio_calls.h"
#include "platform/linux/gpio/gpio_lookup.h"

namespace lpt {

namespace {

constexpr const char* kFtdiVendor = "0403";

/// The entries of `directory` whose names start with `prefix`, sorted; none
/// when it cannot be read.
std::vector<std::string> entries(const std::string& directory, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

/// The first line of a small text file (a sysfs attribute); "" when none.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string listed(const std::string& kind, const std::vector<std::string>& items) {
  std::string text = kind + ": ";
  if (items.empty()) return text + "none";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
  return text;
}

/// "0403:6014 serial X (bus B device D)" for each FTDI device on the USB.
std::vector<std::string> ftdi_devices() {
  std::vector<std::string> found;
  const std::string root = "/sys/bus/usb/devices/";
  for (const std::string& name : entries(root, "")) {
    const std::string dir = root + name + "/";
    if (first_line(dir + "idVendor") != kFtdiVendor) continue;
    std::string text = std::string(kFtdiVendor) + ":" + first_line(dir + "idProduct");
    if (const std::string serial = first_line(dir + "serial"); !serial.empty()) {
      text += " serial " + serial;
    }
    text += " (bus " + first_line(dir + "busnum") + " device " + first_line(dir + "devnum") + ")";
    found.push_back(text);
  }
  return found;
}

}  // namespace

std::vector<std::string> adapters_present() {
  std::vector<std::string> ports;
  for (const std::string& name : entries("/dev", "parport")) ports.push_back("/dev/" + name);
  const std::string chips = list_gpio_chips(*make_system_gpio_calls());
  return {listed("parallel ports", ports), "GPIO chips: " + (chips.empty() ? "none" : chips),
          listed("FTDI devices", ftdi_devices())};
}

std::string adapters_present_text() {
  std::string text = "Present on this machine:";
  for (const std::string& line : adapters_present()) text += " " + line + ";";
  text.back() = '.';
  return text;
}

std::string no_default_port_advice() {
  return "No parallel port here? LPTSEND_PORT=sim runs against the built-in simulated device. " +
         adapters_present_text();
}

}  // namespace lpt

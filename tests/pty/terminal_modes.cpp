#include "pty/terminal_modes.h"

#include <cstdio>
#include <string_view>

#include "pty/child_process.h"

namespace lpt::pty {

namespace {

struct ControlCharacter {
  std::string_view name;
  int index;
};

constexpr ControlCharacter kControlCharacters[] = {
    {"VINTR", VINTR},       {"VQUIT", VQUIT},     {"VERASE", VERASE}, {"VKILL", VKILL},
    {"VEOF", VEOF},         {"VTIME", VTIME},     {"VMIN", VMIN},     {"VSTART", VSTART},
    {"VSTOP", VSTOP},       {"VSUSP", VSUSP},     {"VEOL", VEOL},     {"VREPRINT", VREPRINT},
    {"VDISCARD", VDISCARD}, {"VWERASE", VWERASE}, {"VLNEXT", VLNEXT}, {"VEOL2", VEOL2},
};

std::string hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lx", value);
  return text;
}

void compare_field(std::string& out, std::string_view name, unsigned long before,
                   unsigned long after) {
  if (before == after) return;
  if (!out.empty()) out += ", ";
  out += std::string(name) + " " + hex(before) + " -> " + hex(after);
}

}  // namespace

TerminalModes TerminalModes::of(int fd) {
  TerminalModes modes;
  if (tcgetattr(fd, &modes.settings) != 0) throw_errno("tcgetattr");
  return modes;
}

bool TerminalModes::operator==(const TerminalModes& other) const {
  return describe_differences(*this, other).empty();
}

std::string TerminalModes::describe() const {
  std::string out = "iflag=" + hex(settings.c_iflag) + " oflag=" + hex(settings.c_oflag) +
                    " cflag=" + hex(settings.c_cflag) + " lflag=" + hex(settings.c_lflag);
  for (const ControlCharacter& control : kControlCharacters) {
    out.append(" ").append(control.name).append("=").append(hex(settings.c_cc[control.index]));
  }
  return out;
}

std::string describe_differences(const TerminalModes& before, const TerminalModes& after) {
  const struct termios& a = before.settings;
  const struct termios& b = after.settings;
  std::string out;
  compare_field(out, "iflag", a.c_iflag, b.c_iflag);
  compare_field(out, "oflag", a.c_oflag, b.c_oflag);
  compare_field(out, "cflag", a.c_cflag, b.c_cflag);
  compare_field(out, "lflag", a.c_lflag, b.c_lflag);
  for (const ControlCharacter& control : kControlCharacters) {
    compare_field(out, control.name, a.c_cc[control.index], b.c_cc[control.index]);
  }
  compare_field(out, "input speed", cfgetispeed(&a), cfgetispeed(&b));
  compare_field(out, "output speed", cfgetospeed(&a), cfgetospeed(&b));
  return out;
}

void PrintTo(const TerminalModes& modes, std::ostream* out) { *out << modes.describe(); }

}  // namespace lpt::pty

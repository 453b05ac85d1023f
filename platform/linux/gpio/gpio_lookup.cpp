/*
 * Finds the chip and the three lines that the options name, and words the refusal when something
 * is missing or cannot be opened. Opening a chip also reads the information of all its lines into
 * the GpioChip, and the line search and listing work from that copy without asking the kernel
 * again. A chip returned to the caller carries an open descriptor that the caller must close; on
 * failure it is closed here. The listing functions report their own errors as text, because their
 * output goes into messages.
 */
#include "platform/linux/gpio/gpio_lookup.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/linux/gpio/gpio_refusals.h"

namespace lpt {

namespace {

// Empty text is refused, which makes a bare "gpiochip" count as a label in chip_path.
bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

/// The device file a path, name or number stands for; empty for a label.
std::optional<std::string> chip_path(const std::string& chip) {
  if (chip.starts_with("/")) return chip;
  // So "0", "gpiochip0" and "/dev/gpiochip0" lead to the same file, and whatever fits none of
  // these forms is looked up as a label.
  if (all_digits(chip)) return "/dev/gpiochip" + chip;
  if (chip.starts_with("gpiochip") && all_digits(chip.substr(8))) return "/dev/" + chip;
  return std::nullopt;
}

// Gathers only the facts that help with the error at hand: the device file's details for a
// permission error, and the chips present when the chip asked for does not exist. The latter opens
// each chip in turn, so it is not done for other errors.
PlatformError refusal(GpioCalls& calls, GpioStep step, int e, const std::string& path,
                      const std::string& object) {
  GpioRefusalFacts facts(object);
  if (e == EACCES || e == EPERM) {
    facts.chip_path = path;
    facts.node = calls.device_node(path);
  }
  if (step == GpioStep::OpenChip && (e == ENOENT || e == ENODEV || e == ENXIO)) {
    facts.chips = list_gpio_chips(calls);
  }
  return gpio_refusal(step, e, facts);
}

/// Reads the information of every line of the chip open on `chip.fd`.
Status read_lines(GpioCalls& calls, GpioChip& chip) {
  // The index in this vector is the line's offset, which the searches and listings below depend
  // on.
  chip.lines.assign(chip.info.lines, GpioLineInfo{});
  for (unsigned offset = 0; offset < chip.info.lines; ++offset) {
    if (int e = calls.line_info(chip.fd, offset, chip.lines[offset])) {
      return refusal(calls, GpioStep::LineInfo, e, chip.path,
                     "line " + std::to_string(offset) + " of " + chip.path);
    }
  }
  return {};
}

/// The chip labelled `label`, open; a refusal naming the first chip that
/// could not be opened for lack of permission, when none matched and one
/// could not be looked at.
Result<GpioChip> find_chip_labelled(GpioCalls& calls, const std::string& label) {
  std::vector<std::string> paths;
  if (int e = calls.chip_paths(paths)) return errno_error(e, "listing the GPIO chips in /dev");
  std::optional<PlatformError> refused;
  for (const std::string& path : paths) {
    // The descriptor starts at -1, and each chip that does not match is closed before the next is
    // opened.
    GpioChip chip{path, -1, {}, {}};
    if (int e = calls.open(path, chip.fd)) {
      // Only the first permission error is kept, and the search goes on, since a later chip may
      // still carry the label.
      if (!refused && (e == EACCES || e == EPERM)) {
        refused = refusal(calls, GpioStep::OpenChip, e, path, path);
        refused->message = "looking for the GPIO chip '" + label + "': " + refused->message;
      }
      continue;
    }
    // The chip is returned with its descriptor open. If several share the label, the one with the
    // lowest number wins, as chip_paths sorts by number.
    if (calls.chip_info(chip.fd, chip.info) == 0 && chip.info.label == label) return chip;
    (void)calls.close(chip.fd);
  }
  // A chip that could not be opened may be the one meant, so this comes before the claim that no
  // chip has the label.
  if (refused) return *refused;
  return gpio_no_chip_labelled(label, list_gpio_chips(calls));
}

/// The offset of `line` on `chip`; empty when the chip lacks it.
std::optional<unsigned> offset_on(const GpioChip& chip, const GpioLineName& line) {
  if (line.is_offset()) {
    unsigned offset = 0;
    const char* end = line.name.data() + line.name.size();
    const auto [stop, error] = std::from_chars(line.name.data(), end, offset);
    // Refuses trailing characters, numbers too large for unsigned, and offsets past the end: on a
    // chip with 54 lines, 53 is the last that passes.
    if (error != std::errc{} || stop != end || offset >= chip.lines.size()) return std::nullopt;
    return offset;
  }
  // Where several lines share a name, the lowest offset is taken.
  for (unsigned offset = 0; offset < chip.lines.size(); ++offset) {
    if (chip.lines[offset].name == line.name) return offset;
  }
  return std::nullopt;
}

}  // namespace

Result<GpioChip> open_gpio_chip(GpioCalls& calls, const std::string& chip) {
  GpioChip found;
  if (const std::optional<std::string> path = chip_path(chip)) {
    found.path = *path;
    if (int e = calls.open(found.path, found.fd)) {
      return refusal(calls, GpioStep::OpenChip, e, found.path, found.path);
    }
    if (int e = calls.chip_info(found.fd, found.info)) {
      (void)calls.close(found.fd);
      return refusal(calls, GpioStep::ChipInfo, e, found.path, found.path);
    }
  } else {
    Result<GpioChip> labelled = find_chip_labelled(calls, chip);
    if (!labelled.ok()) return labelled.error();
    found = std::move(labelled.value());
  }
  // From here on the descriptor is open whichever way the chip was found, so a failure has to
  // close it.
  if (Status failed = read_lines(calls, found); !failed.ok()) {
    (void)calls.close(found.fd);
    return failed.error();
  }
  return found;
}

Result<std::array<unsigned, 3>> find_gpio_lines(const GpioChip& chip, const GpioOptions& options) {
  std::array<unsigned, 3> offsets{};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // The position in the result is the role's enum value, so callers can index the array by role.
    const auto role = static_cast<GpioRole>(i);
    const std::optional<unsigned> offset = offset_on(chip, options.line(role));
    if (!offset) {
      return gpio_missing_line(options.line(role), role, chip.path, chip.info.label,
                               list_gpio_lines(chip));
    }
    for (std::size_t before = 0; before < i; ++before) {
      if (offsets[before] == *offset) {
        const auto first = static_cast<GpioRole>(before);
        return gpio_same_line(first, options.line(first), role, options.line(role), *offset,
                              chip.path);
      }
    }
    offsets[i] = *offset;
  }
  return offsets;
}

// Each chip is opened and closed again just for its label and line count; one that fails is listed
// with its error, so the list stays complete.
std::string list_gpio_chips(GpioCalls& calls) {
  std::vector<std::string> paths;
  if (int e = calls.chip_paths(paths)) {
    return "(the chips in /dev cannot be listed: " + std::string(std::strerror(e)) + ")";
  }
  std::string list;
  for (const std::string& path : paths) {
    if (!list.empty()) list += ", ";
    int fd = -1;
    GpioChipInfo info;
    if (int e = calls.open(path, fd)) {
      list += path + " (cannot be opened: " + std::strerror(e) + ")";
      continue;
    }
    const int e = calls.chip_info(fd, info);
    (void)calls.close(fd);
    list += e != 0 ? path + " (no chip information: " + std::strerror(e) + ")"
                   : path + " '" + info.label + "' (" + std::to_string(info.lines) +
                         (info.lines == 1 ? " line)" : " lines)");
  }
  return list;
}

std::string list_gpio_lines(const GpioChip& chip) {
  std::string list;
  for (unsigned offset = 0; offset < chip.lines.size(); ++offset) {
    const GpioLineInfo& line = chip.lines[offset];
    if (!list.empty()) list += ", ";
    list += std::to_string(offset);
    if (!line.name.empty()) list += " " + line.name;
    if (line.used) list += " (in use by '" + line.consumer + "')";
  }
  return list.empty() ? "none" : list;
}

std::string gpio_line_holders(GpioCalls& calls, const GpioChip& chip,
                              const std::vector<unsigned>& offsets) {
  std::string holders;
  for (unsigned offset : offsets) {
    GpioLineInfo line;
    if (calls.line_info(chip.fd, offset, line) != 0 || !line.used) continue;
    holders += holders.empty() ? "Line " : "; line ";
    holders += std::to_string(offset);
    if (!line.name.empty()) holders += " (" + line.name + ")";
    holders += " is in use by '" + (line.consumer.empty() ? "the kernel" : line.consumer) + "'";
  }
  return holders;
}

}  // namespace lpt

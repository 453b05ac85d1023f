#include "gpio_lines.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gpio_test {

namespace {

std::string describe(const std::string& doing, int error_number, const std::string& hint) {
  std::string text = doing;
  if (error_number != 0) {
    const char* name = strerrorname_np(error_number);
    text += ": " + std::string(std::strerror(error_number)) + " (" + (name ? name : "?") + ")";
  }
  if (!hint.empty()) text += "; " + hint;
  return text;
}

std::string access_hint(int error_number) {
  if (error_number == EACCES || error_number == EPERM) {
    return "run as root or give this user read-write access to the chip's device";
  }
  if (error_number == ENOENT) return "is the chip's driver loaded?";
  return "";
}

std::vector<std::string> chip_devices() {
  std::vector<std::string> paths;
  DIR* dir = opendir("/dev");
  if (dir == nullptr) throw GpioError("listing /dev", errno);
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "gpiochip", 8) == 0) paths.push_back(std::string("/dev/") + entry->d_name);
  }
  closedir(dir);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

GpioError::GpioError(const std::string& doing, int error_number, const std::string& hint)
    : std::runtime_error(describe(doing, error_number, hint)), error_number_(error_number) {}

Chip::Chip(const std::string& name) {
  if (!name.empty() && name[0] == '/') {
    path_ = name;
    fd_ = open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) throw GpioError("opening " + name, errno, access_hint(errno));
    return;
  }
  int first_error = 0;
  std::string first_refused;
  for (const std::string& path : chip_devices()) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (first_error == 0) {
        first_error = errno;
        first_refused = path;
      }
      continue;
    }
    gpiochip_info chip_info{};
    if (ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &chip_info) != 0) {
      const int error_number = errno;
      close(fd);
      throw GpioError("GPIO_GET_CHIPINFO_IOCTL on " + path, error_number);
    }
    if (name == chip_info.label) {
      path_ = path;
      fd_ = fd;
      return;
    }
    close(fd);
  }
  if (first_error != 0) {
    throw GpioError("looking for GPIO chip \"" + name + "\": opening " + first_refused, first_error,
                    access_hint(first_error));
  }
  throw GpioError("looking for GPIO chip \"" + name + "\"", ENOENT, "no /dev/gpiochip* has that label");
}

Chip::~Chip() {
  if (fd_ >= 0) close(fd_);
}

gpiochip_info Chip::info() const {
  gpiochip_info chip_info{};
  if (ioctl(fd_, GPIO_GET_CHIPINFO_IOCTL, &chip_info) != 0) {
    throw GpioError("GPIO_GET_CHIPINFO_IOCTL on " + path_, errno);
  }
  return chip_info;
}

gpio_v2_line_info Chip::line_info(unsigned offset) const {
  gpio_v2_line_info line{};
  line.offset = offset;
  if (ioctl(fd_, GPIO_V2_GET_LINEINFO_IOCTL, &line) != 0) {
    throw GpioError("GPIO_V2_GET_LINEINFO_IOCTL of line " + std::to_string(offset) + " on " + path_, errno);
  }
  return line;
}

unsigned Chip::offset_of(const std::string& name) const {
  const unsigned lines = info().lines;
  for (unsigned offset = 0; offset < lines; ++offset) {
    if (name == line_info(offset).name) return offset;
  }
  throw GpioError("looking for line \"" + name + "\" on " + path_, ENOENT, "no line of the chip has that name");
}

LineRequest::LineRequest(const Chip& chip, const std::vector<unsigned>& offsets, const std::string& names,
                         std::uint64_t flags, std::uint64_t initial_values, const char* consumer)
    : what_(names + " on " + chip.path()) {
  gpio_v2_line_request request{};
  request.num_lines = static_cast<std::uint32_t>(offsets.size());
  std::copy(offsets.begin(), offsets.end(), request.offsets);
  std::strncpy(request.consumer, consumer, sizeof request.consumer - 1);
  request.config.flags = flags;
  all_ = offsets.size() == 64 ? ~0ull : (1ull << offsets.size()) - 1;
  if ((flags & GPIO_V2_LINE_FLAG_OUTPUT) != 0) {
    request.config.num_attrs = 1;
    request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    request.config.attrs[0].attr.values = initial_values;
    request.config.attrs[0].mask = all_;
  }
  if (ioctl(chip.fd(), GPIO_V2_GET_LINE_IOCTL, &request) != 0) {
    const int error_number = errno;
    std::string hint;
    if (error_number == EBUSY) {
      for (const unsigned offset : offsets) {
        const gpio_v2_line_info line = chip.line_info(offset);
        if ((line.flags & GPIO_V2_LINE_FLAG_USED) == 0) continue;
        hint += std::string(hint.empty() ? "" : ", ") + "line " + std::to_string(offset) + " (" + line.name +
                ") is in use by \"" + line.consumer + "\"";
      }
    }
    throw GpioError("requesting " + what_, error_number, hint);
  }
  fd_ = request.fd;
}

LineRequest::~LineRequest() {
  if (fd_ >= 0) close(fd_);
}

void LineRequest::set(std::uint64_t values) {
  gpio_v2_line_values line_values{};
  line_values.bits = values;
  line_values.mask = all_;
  if (ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &line_values) != 0) {
    throw GpioError("setting " + what_, errno);
  }
}

std::uint64_t LineRequest::get() {
  gpio_v2_line_values line_values{};
  line_values.mask = all_;
  if (ioctl(fd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &line_values) != 0) {
    throw GpioError("reading " + what_, errno);
  }
  return line_values.bits;
}

}  // namespace gpio_test

/*
 * Carries out the GPIO adapter's operations on the kernel's character device, translating between
 * the adapter's plain structures and those of the uapi. Chip descriptors come from open and serve
 * the information and request calls; a line request yields a second descriptor, which the value
 * calls use. The object keeps none of them, so the caller must close each one. Failures come back
 * as errno values, and results are filled in only after the kernel call has succeeded.
 */
#include "platform/linux/gpio/gpio_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/files/device_node.h"
#include "platform/linux/files/open_retrying.h"
#include "platform/linux/gpio/gpio_kernel_request.h"

namespace lpt {

namespace {

// The system call is made while the argument is evaluated, so errno is still that call's when it
// is read here.
int result_of(int returned) { return returned < 0 ? errno : 0; }

/// A fixed-size name field of the uapi, which may fill it without a 0.
std::string text_of(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

/// N of "gpiochipN", or -1 for any other name.
long chip_number(std::string_view name) {
  constexpr std::string_view prefix = "gpiochip";
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  long number = 0;
  for (char c : name.substr(prefix.size())) {
    // The bound is tested before the multiplication, so the number stays below about ten million
    // and cannot overflow, however many digits the name has.
    if (c < '0' || c > '9' || number > 1'000'000) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

class SystemGpioCalls final : public GpioCalls {
 public:
  int open(const std::string& path, int& fd) override {
    fd = open_retrying(path, O_RDWR | O_CLOEXEC);
    return fd < 0 ? errno : 0;
  }

  int chip_info(int chip_fd, GpioChipInfo& info) override {
    gpiochip_info chip{};
    if (::ioctl(chip_fd, GPIO_GET_CHIPINFO_IOCTL, &chip) < 0) return errno;
    info.name = text_of(chip.name, sizeof chip.name);
    info.label = text_of(chip.label, sizeof chip.label);
    info.lines = chip.lines;
    return 0;
  }

  int line_info(int chip_fd, unsigned offset, GpioLineInfo& info) override {
    // Zeroed first because the v2 interface rejects requests whose padding is not zero.
    gpio_v2_line_info line{};
    line.offset = offset;
    if (::ioctl(chip_fd, GPIO_V2_GET_LINEINFO_IOCTL, &line) < 0) return errno;
    info.name = text_of(line.name, sizeof line.name);
    info.consumer = text_of(line.consumer, sizeof line.consumer);
    info.used = (line.flags & GPIO_V2_LINE_FLAG_USED) != 0;
    return 0;
  }

  int request_lines(int chip_fd, const GpioLineRequest& request, int& line_fd) noexcept override {
    gpio_v2_line_request lines = kernel_line_request(request);
    if (::ioctl(chip_fd, GPIO_V2_GET_LINE_IOCTL, &lines) < 0) return errno;
    line_fd = lines.fd;
    return 0;
  }

  int set_values(int line_fd, std::uint64_t bits, std::uint64_t mask) noexcept override {
    // Uses only the stack and one ioctl, with no allocation, because the signal-time clean-up
    // calls this too.
    gpio_v2_line_values values{};
    values.bits = bits;
    values.mask = mask;
    return result_of(::ioctl(line_fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &values));
  }

  int get_values(int line_fd, std::uint64_t mask, std::uint64_t& bits) override {
    gpio_v2_line_values values{};
    values.mask = mask;
    if (::ioctl(line_fd, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0) return errno;
    bits = values.bits;
    return 0;
  }

  // No retry on EINTR: on Linux the descriptor is gone either way.
  int close(int fd) noexcept override { return result_of(::close(fd)); }

  int chip_paths(std::vector<std::string>& paths) override {
    DIR* dev = ::opendir("/dev");
    if (dev == nullptr) return errno;
    std::vector<std::pair<long, std::string>> found;
    // Holds the readdir error across closedir, which may change errno itself.
    int e = 0;
    for (;;) {
      // readdir returns null both at the end and on failure; only an errno cleared beforehand
      // tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(dev);
      if (entry == nullptr) {
        e = errno;  // 0 at the end of the directory
        break;
      }
      const long number = chip_number(entry->d_name);
      if (number >= 0) found.emplace_back(number, std::string("/dev/") + entry->d_name);
    }
    (void)::closedir(dev);
    if (e != 0) return e;
    // Sorting on the number puts gpiochip2 before gpiochip10, which sorting on the path would not.
    std::sort(found.begin(), found.end());
    // The caller's list is replaced only now, so a failed listing leaves it as it was.
    paths.clear();
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return 0;
  }

  DeviceNode device_node(const std::string& path) override { return describe_device_node(path); }
};

}  // namespace

std::unique_ptr<GpioCalls> make_system_gpio_calls() { return std::make_unique<SystemGpioCalls>(); }

}  // namespace lpt

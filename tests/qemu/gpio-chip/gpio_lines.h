#pragma once
// The GPIO character device, uapi v2, as the link's test program uses it:
// a chip found by path or label, lines found by name, and line requests
// whose every write and read is one ioctl.

#include <linux/gpio.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gpio_test {

/// A failed system call or ioctl. what() names the call, the device (and
/// line) and errno's name and text, plus what to do about it.
class GpioError : public std::runtime_error {
 public:
  GpioError(const std::string& doing, int error_number, const std::string& hint = "");
  /// The errno of the failed call (0 for a failure that had none).
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

/// An open /dev/gpiochipN (read-write, close-on-exec); closed on destruction.
class Chip {
 public:
  /// `name` is a path (starting with '/') or a chip label; a label is looked
  /// for among /dev/gpiochip*. GpioError when it cannot be opened or found.
  explicit Chip(const std::string& name);
  ~Chip();
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  const std::string& path() const { return path_; }
  /// GPIO_GET_CHIPINFO_IOCTL.
  gpiochip_info info() const;
  /// GPIO_V2_GET_LINEINFO_IOCTL of line `offset`.
  gpio_v2_line_info line_info(unsigned offset) const;
  /// The offset of the line named `name`; GpioError (ENOENT) when none is.
  unsigned offset_of(const std::string& name) const;
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

/// One GPIO_V2_GET_LINE_IOCTL request of some lines of a chip, released on
/// destruction. Bit i of a value word is the request's line i, as logical
/// values (gpiolib inverts the active-low ones).
class LineRequest {
 public:
  /// `flags`: GPIO_V2_LINE_FLAG_* for every line. Outputs start at
  /// `initial_values`. `names` only label the error messages.
  LineRequest(const Chip& chip, const std::vector<unsigned>& offsets, const std::string& names,
              std::uint64_t flags, std::uint64_t initial_values, const char* consumer);
  ~LineRequest();
  LineRequest(const LineRequest&) = delete;
  LineRequest& operator=(const LineRequest&) = delete;

  /// One GPIO_V2_LINE_SET_VALUES_IOCTL setting all the lines.
  void set(std::uint64_t values);
  /// One GPIO_V2_LINE_GET_VALUES_IOCTL reading all the lines.
  std::uint64_t get();

 private:
  std::string what_;  // "OUT,CLOCK on /dev/gpiochip0"
  std::uint64_t all_ = 0;
  int fd_ = -1;
};

}  // namespace gpio_test

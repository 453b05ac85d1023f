#pragma once
// The system calls the GPIO adapter makes, one method per call or ioctl of
// the kernel's GPIO character device (uapi v2 of <linux/gpio.h>, Linux 5.10
// and later), so that every refusal of the kernel can be reproduced without
// a chip.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/files/device_node.h"
#include "platform/linux/gpio/gpio_options.h"

namespace lpt {

/// What GPIO_GET_CHIPINFO_IOCTL tells of a chip.
struct GpioChipInfo {
  std::string name;   // "gpiochip0"
  std::string label;  // "pinctrl-bcm2711"
  unsigned lines = 0;
};

/// What GPIO_V2_GET_LINEINFO_IOCTL tells of one line.
struct GpioLineInfo {
  std::string name;      // "GPIO17"; "" for a line without a name
  std::string consumer;  // who holds it; "" when nobody does
  bool used = false;     // requested by someone (the kernel included)
};

/// One GPIO_V2_GET_LINE_IOCTL: up to two lines of a chip in one direction.
/// Bit i of the value masks is the request's line i.
struct GpioLineRequest {
  static constexpr std::size_t kMaxLines = 2;
  std::array<unsigned, kMaxLines> offsets{};
  std::size_t count = 0;
  bool output = false;
  /// Lines whose logical value is the inverse of their physical level.
  std::uint64_t active_low = 0;
  /// Outputs: the logical values they take at once.
  std::uint64_t initial_values = 0;
  /// Inputs: the bias of every line.
  GpioBias bias = GpioBias::AsIs;
  /// Shown as the lines' consumer in the kernel's line information.
  const char* consumer = "lptsend";

  /// Every line of the request.
  std::uint64_t all() const { return (std::uint64_t{1} << count) - 1; }
};

/// One operation each. Every method returns 0 on success or the errno value
/// of the failed call. The methods used by the signal-time clean-up
/// (set_values, close) must stay async-signal-safe; request_lines must not
/// throw (it takes the lines back after a stop).
class GpioCalls {
 public:
  virtual ~GpioCalls() = default;
  /// open(path, O_RDWR | O_CLOEXEC); the descriptor goes to `fd`.
  virtual int open(const std::string& path, int& fd) = 0;
  /// GPIO_GET_CHIPINFO_IOCTL on a chip's descriptor.
  virtual int chip_info(int chip_fd, GpioChipInfo& info) = 0;
  /// GPIO_V2_GET_LINEINFO_IOCTL of line `offset`; ENOTTY or EINVAL from a
  /// kernel without the v2 interface.
  virtual int line_info(int chip_fd, unsigned offset, GpioLineInfo& info) = 0;
  /// GPIO_V2_GET_LINE_IOCTL; the request's descriptor goes to `line_fd`.
  virtual int request_lines(int chip_fd, const GpioLineRequest& request, int& line_fd) noexcept = 0;
  /// GPIO_V2_LINE_SET_VALUES_IOCTL: the lines in `mask` to the logical
  /// values in `bits`.
  virtual int set_values(int line_fd, std::uint64_t bits, std::uint64_t mask) noexcept = 0;
  /// GPIO_V2_LINE_GET_VALUES_IOCTL of the lines in `mask`; their logical
  /// values go to `bits`.
  virtual int get_values(int line_fd, std::uint64_t mask, std::uint64_t& bits) = 0;
  /// close(fd).
  virtual int close(int fd) noexcept = 0;
  /// The GPIO chips' device files, /dev/gpiochip* in the order of their
  /// numbers, into `paths`. Not a GPIO call; for finding a chip by label and
  /// for the list a refusal shows.
  virtual int chip_paths(std::vector<std::string>& paths) = 0;
  /// What the device file at `path` is (describe_device_node). Not a GPIO
  /// call; used for advice only.
  virtual DeviceNode device_node(const std::string& path) = 0;
};

/// The real calls, through the kernel.
std::unique_ptr<GpioCalls> make_system_gpio_calls();

}  // namespace lpt

#include "platform/linux/ppdev/ppdev_calls.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/files/device_node.h"
#include "platform/linux/files/open_retrying.h"

namespace lpt {

namespace {

int result_of(int returned) { return returned < 0 ? errno : 0; }

class SystemPpdevCalls final : public PpdevCalls {
 public:
  int open(const std::string& path, int& fd) override {
    fd = open_retrying(path, O_RDWR | O_CLOEXEC);
    return fd < 0 ? errno : 0;
  }
  int exclusive(int fd) override { return result_of(::ioctl(fd, PPEXCL)); }
  int claim(int fd) override { return result_of(::ioctl(fd, PPCLAIM)); }
  int set_compatibility_mode(int fd) override {
    int mode = IEEE1284_MODE_COMPAT;
    return result_of(::ioctl(fd, PPSETMODE, &mode));
  }
  int set_forward_direction(int fd) override {
    int reverse = 0;
    return result_of(::ioctl(fd, PPDATADIR, &reverse));
  }
  int write_data(int fd, std::uint8_t value) override {
    unsigned char byte = value;
    return result_of(::ioctl(fd, PPWDATA, &byte));
  }
  int read_status(int fd, std::uint8_t& value) override {
    unsigned char byte = 0;
    if (::ioctl(fd, PPRSTATUS, &byte) < 0) return errno;
    value = byte;
    return 0;
  }
  int release(int fd) override { return result_of(::ioctl(fd, PPRELEASE)); }
  // No retry on EINTR: on Linux the descriptor is gone either way.
  int close(int fd) override { return result_of(::close(fd)); }

  DeviceNode node(const std::string& path) override { return describe_device_node(path); }
};

}  // namespace

std::unique_ptr<PpdevCalls> make_system_ppdev_calls() {
  return std::make_unique<SystemPpdevCalls>();
}

std::unique_ptr<Port> make_ppdev_port(const std::string& device_path, bool default_port,
                                      MissingPortAdvice missing_port) {
  return make_ppdev_port_on(device_path, default_port, make_system_ppdev_calls(),
                            std::move(missing_port));
}

}  // namespace lpt

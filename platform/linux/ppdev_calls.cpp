#include "platform/linux/ppdev_calls.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace lpt {

namespace {

int result_of(int returned) { return returned < 0 ? errno : 0; }

class SystemPpdevCalls final : public PpdevCalls {
 public:
  int open(const std::string& path, int& fd) override {
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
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

  // Device groups are local ones: /etc/group is read directly, without the
  // name service (which a static build cannot load).
  std::string group_of(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    const std::string gid = std::to_string(info.st_gid);
    std::ifstream groups("/etc/group");
    std::string line;
    while (std::getline(groups, line)) {
      // name:password:gid:members
      const auto first = line.find(':');
      const auto second = first == std::string::npos ? first : line.find(':', first + 1);
      const auto third = second == std::string::npos ? second : line.find(':', second + 1);
      if (third == std::string::npos) continue;
      if (line.compare(second + 1, third - second - 1, gid) == 0) return line.substr(0, first);
    }
    return "gid " + gid;
  }
};

}  // namespace

std::unique_ptr<PpdevCalls> make_system_ppdev_calls() {
  return std::make_unique<SystemPpdevCalls>();
}

std::unique_ptr<Port> make_ppdev_port(const std::string& device_path) {
  return make_ppdev_port_on(device_path, make_system_ppdev_calls());
}

}  // namespace lpt

#include "platform/linux/ppdev_calls.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

  // Users and groups are local ones: /etc/passwd and /etc/group are read
  // directly, without the name service (which a static build cannot load).
  DeviceNode node(const std::string& path) override {
    DeviceNode found;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return found;
    found.found = true;
    found.mode = info.st_mode;
    if (S_ISCHR(info.st_mode)) found.major = major(info.st_rdev);
    found.owner = name_in("/etc/passwd", info.st_uid, "uid ");
    found.group = name_in("/etc/group", info.st_gid, "gid ");
    return found;
  }

 private:
  /// The name with id `id` in a file of name:password:id:... lines, or
  /// `fallback` and the number.
  static std::string name_in(const char* file, unsigned id, const char* fallback) {
    const std::string wanted = std::to_string(id);
    std::ifstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
      const auto first = line.find(':');
      const auto second = first == std::string::npos ? first : line.find(':', first + 1);
      const auto third = second == std::string::npos ? second : line.find(':', second + 1);
      if (third == std::string::npos) continue;
      if (line.compare(second + 1, third - second - 1, wanted) == 0) return line.substr(0, first);
    }
    return fallback + wanted;
  }
};

}  // namespace

std::unique_ptr<PpdevCalls> make_system_ppdev_calls() {
  return std::make_unique<SystemPpdevCalls>();
}

std::unique_ptr<Port> make_ppdev_port(const std::string& device_path, bool default_port) {
  return make_ppdev_port_on(device_path, default_port, make_system_ppdev_calls());
}

}  // namespace lpt

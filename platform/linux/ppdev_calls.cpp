#include "platform/linux/ppdev_calls.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

  std::string group_of(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) return "gid " + std::to_string(info.st_gid);
    return found->gr_name;
  }
};

}  // namespace

std::unique_ptr<PpdevCalls> make_system_ppdev_calls() {
  return std::make_unique<SystemPpdevCalls>();
}

std::unique_ptr<PortBackend> make_ppdev_backend(const std::string& device_path) {
  return make_ppdev_backend_on(device_path, make_system_ppdev_calls());
}

}  // namespace lpt

#include "gadget_configfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ftdi_fake {

namespace {

constexpr std::uint16_t kFtdiVendor = 0x0403;
constexpr const char* kUdcClass = "/sys/class/udc";

std::string hex16(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

[[noreturn]] void fail(const std::string& what, int error, const std::string& advice) {
  throw std::runtime_error(what + ": " + std::strerror(error) +
                           (advice.empty() ? "" : "; " + advice));
}

}  // namespace

ConfigfsGadget::ConfigfsGadget(std::string gadget_dir, std::string instance)
    : dir_(std::move(gadget_dir)), instance_(std::move(instance)) {}

ConfigfsGadget::~ConfigfsGadget() {
  try {
    remove();
  } catch (const std::exception&) {
    // Leaving the run: what could not be removed stays for a look.
  }
}

void ConfigfsGadget::make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) {
    fail("creating " + path, errno,
         errno == ENOENT
             ? "mount configfs on /sys/kernel/config and load libcomposite (and usb_f_fs)"
             : "remove a gadget left from an earlier run");
  }
  made_dirs_.push_back(path);
}

void ConfigfsGadget::write_attribute(const std::string& path, const std::string& value) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("opening " + path, errno, "is configfs mounted and libcomposite loaded?");
  const ssize_t written = ::write(fd, value.data(), value.size());
  const int write_error = errno;
  if (::close(fd) != 0 && written == static_cast<ssize_t>(value.size()))
    fail("closing " + path, errno, "");
  if (written != static_cast<ssize_t>(value.size())) {
    fail("writing \"" + value + "\" to " + path, written < 0 ? write_error : EIO,
         path.ends_with("/UDC") ? "write the FunctionFS descriptors first, and check the UDC's name"
                                : "");
  }
}

void ConfigfsGadget::create(const Identity& identity) {
  make_dir(dir_);
  write_attribute(dir_ + "/idVendor", hex16(kFtdiVendor));
  write_attribute(dir_ + "/idProduct", hex16(identity.chip.product_id));
  write_attribute(dir_ + "/bcdDevice", hex16(identity.chip.bcd_device));
  write_attribute(dir_ + "/bcdUSB", hex16(0x0200));

  const std::string strings = dir_ + "/strings/0x409";
  make_dir(strings);
  write_attribute(strings + "/manufacturer", identity.manufacturer);
  write_attribute(strings + "/product", identity.product);
  write_attribute(strings + "/serialnumber", identity.serial);

  const std::string config = dir_ + "/configs/c.1";
  make_dir(config);
  write_attribute(config + "/bmAttributes", "0x80");  // bus powered
  write_attribute(config + "/MaxPower", "90");

  const std::string function = dir_ + "/functions/ffs." + instance_;
  make_dir(function);
  link_ = config + "/ffs." + instance_;
  if (::symlink(function.c_str(), link_.c_str()) != 0) {
    const int error = errno;
    link_.clear();
    fail("linking " + function + " into " + config, error, "");
  }
}

std::string ConfigfsGadget::first_udc() {
  DIR* dir = ::opendir(kUdcClass);
  if (dir == nullptr)
    fail(std::string("listing ") + kUdcClass, errno, "load dummy_hcd (or another UDC driver)");
  std::string name;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') {
      name = entry->d_name;
      break;
    }
  }
  const int read_error = errno;
  if (::closedir(dir) != 0 || (name.empty() && read_error != 0)) {
    fail(std::string("listing ") + kUdcClass, read_error != 0 ? read_error : errno, "");
  }
  if (name.empty()) throw std::runtime_error(std::string(kUdcClass) + " is empty: load dummy_hcd");
  return name;
}

void ConfigfsGadget::bind(const std::string& udc) {
  write_attribute(dir_ + "/UDC", udc.empty() ? first_udc() : udc);
  bound_ = true;
}

void ConfigfsGadget::unbind() {
  if (!bound_) return;
  bound_ = false;
  write_attribute(dir_ + "/UDC", "\n");
}

void ConfigfsGadget::remove() {
  unbind();
  if (!link_.empty()) {
    if (::unlink(link_.c_str()) != 0) fail("removing " + link_, errno, "");
    link_.clear();
  }
  // The strings and configuration directories go before the gadget's own.
  while (!made_dirs_.empty()) {
    const std::string path = made_dirs_.back();
    if (::rmdir(path.c_str()) != 0) fail("removing " + path, errno, "");
    made_dirs_.pop_back();
  }
}

}  // namespace ftdi_fake

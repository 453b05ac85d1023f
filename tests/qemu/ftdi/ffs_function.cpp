#include "ffs_function.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ffs_descriptors.h"

namespace ftdi_fake {

namespace {

[[noreturn]] void fail(const std::string& what, int error, const std::string& advice) {
  throw std::runtime_error(what + ": " + std::strerror(error) +
                           (advice.empty() ? "" : "; " + advice));
}

void write_all(int fd, const std::vector<std::uint8_t>& blob, const std::string& what) {
  const ssize_t written = ::write(fd, blob.data(), blob.size());
  if (written != static_cast<ssize_t>(blob.size())) {
    fail(what, written < 0 ? errno : EIO,
         "the kernel refused the blob: see dmesg for f_fs's reason");
  }
}

}  // namespace

FfsFunction::FfsFunction(std::string instance, std::string mount_dir)
    : instance_(std::move(instance)), dir_(std::move(mount_dir)) {
  if (::mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) fail("creating " + dir_, errno, "");
  if (::mount(instance_.c_str(), dir_.c_str(), "functionfs", 0, nullptr) != 0) {
    fail("mounting FunctionFS instance " + instance_ + " on " + dir_, errno,
         "load usb_f_fs and create functions/ffs." + instance_ + " in the gadget first");
  }
  mounted_ = true;
}

FfsFunction::~FfsFunction() { close(); }

int FfsFunction::open_file(const char* name, int flags) {
  const std::string path = dir_ + "/" + name;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) fail("opening " + path, errno, "");
  return fd;
}

void FfsFunction::start(const std::vector<std::uint8_t>& descriptors,
                        const std::vector<std::uint8_t>& strings) {
  ep0_ = open_file("ep0", O_RDWR);
  write_all(ep0_, descriptors, "writing the descriptors to " + dir_ + "/ep0");
  write_all(ep0_, strings, "writing the strings to " + dir_ + "/ep0");
  in_ = open_file(kInEndpointFile, O_RDWR);
  out_ = open_file(kOutEndpointFile, O_RDWR);
}

std::vector<usb_functionfs_event_type> FfsFunction::handle_events(VendorRequests& requests) {
  std::array<usb_functionfs_event, 4> events{};
  const ssize_t got = ::read(ep0_, events.data(), sizeof events);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return {};
    // EIDRM: a control request was cancelled before it was answered (the
    // host gave up on it and sent another); FunctionFS says so once.
    if (errno == EIDRM) {
      std::fprintf(stderr, "fake_ft232h: a control request was cancelled before its answer\n");
      return {};
    }
    fail("reading events from " + dir_ + "/ep0", errno, "");
  }
  std::vector<usb_functionfs_event_type> types;
  for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(usb_functionfs_event); ++i) {
    const auto type = static_cast<usb_functionfs_event_type>(events[i].type);
    types.push_back(type);
    if (type == FUNCTIONFS_SETUP) answer_setup(events[i].u.setup, requests);
  }
  return types;
}

void FfsFunction::answer_setup(const usb_ctrlrequest& raw, VendorRequests& requests) {
  usb_ctrlrequest setup = raw;
  setup.wValue = le16toh(raw.wValue);
  setup.wIndex = le16toh(raw.wIndex);
  setup.wLength = le16toh(raw.wLength);
  const ControlAnswer answer = requests.answer(setup);
  const bool in = (setup.bRequestType & USB_DIR_IN) != 0;
  ssize_t done = 0;
  if (answer.kind == ControlAnswer::Kind::Stall) {
    // FunctionFS stalls ep0 when asked to move data against the request's direction.
    done = in ? ::read(ep0_, nullptr, 0) : ::write(ep0_, nullptr, 0);
    if (done < 0 && errno == EL2HLT) return;
  } else if (in) {
    done = ::write(ep0_, answer.data.data(), answer.data.size());
  } else {
    // The data stage, if any, is read and dropped; reading also acknowledges.
    std::vector<std::uint8_t> stage(setup.wLength);
    done = ::read(ep0_, stage.data(), stage.size());
  }
  // EIDRM: the host moved on to another request before this one was answered.
  if (done < 0 && errno != EIDRM && errno != EINTR) {
    char what[64];
    std::snprintf(what, sizeof what, "answering control request 0x%02X on ", setup.bRequest);
    fail(what + dir_ + "/ep0", errno, "");
  }
}

void FfsFunction::close() {
  for (int* fd : {&in_, &out_, &ep0_}) {
    if (*fd >= 0 && ::close(*fd) != 0) {
      std::fprintf(stderr, "fake_ft232h: closing a file of %s: %s\n", dir_.c_str(),
                   std::strerror(errno));
    }
    *fd = -1;
  }
  if (mounted_) {
    if (::umount(dir_.c_str()) != 0) {
      std::fprintf(stderr, "fake_ft232h: unmounting %s: %s\n", dir_.c_str(), std::strerror(errno));
    }
    mounted_ = false;
  }
}

const char* event_name(usb_functionfs_event_type type) {
  switch (type) {
    case FUNCTIONFS_BIND: return "BIND";
    case FUNCTIONFS_UNBIND: return "UNBIND";
    case FUNCTIONFS_ENABLE: return "ENABLE";
    case FUNCTIONFS_DISABLE: return "DISABLE";
    case FUNCTIONFS_SETUP: return "SETUP";
    case FUNCTIONFS_SUSPEND: return "SUSPEND";
    case FUNCTIONFS_RESUME: return "RESUME";
  }
  return "UNKNOWN";
}

}  // namespace ftdi_fake

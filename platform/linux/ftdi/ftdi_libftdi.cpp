// The FTDI adapter's calls on libftdi1 (and libusb, which it runs on): the
// build picks this file when pkg-config finds libftdi1 and the programs are
// not linked statically, ftdi_none.cpp otherwise.

#include <fcntl.h>
#include <libftdi1/ftdi.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fstream>
#include <vector>

#include "platform/linux/ftdi/ftdi_calls.h"

namespace lpt {

namespace {

/// usbfs nodes: character major 189, minor (bus - 1) x 128 + (address - 1)
/// (the kernel's usb_device class, drivers/usb/core).
constexpr unsigned kUsbDeviceMajor = 189;
// Handed to the kernel with each raw_write() transfer, so that a chip that takes no data cannot
// hold that ioctl without end.
constexpr unsigned kRawWriteTimeoutMs = 100;

// A type that is not listed leaves the switch and becomes Unknown, so it is not mistaken for a
// known family.
FtdiChip chip_of(ftdi_chip_type type) {
  switch (type) {
    case TYPE_AM: return FtdiChip::AM;
    case TYPE_BM: return FtdiChip::BM;
    case TYPE_2232C: return FtdiChip::FT2232C;
    case TYPE_R: return FtdiChip::FT232R;
    case TYPE_2232H: return FtdiChip::FT2232H;
    case TYPE_4232H: return FtdiChip::FT4232H;
    case TYPE_232H: return FtdiChip::FT232H;
    case TYPE_230X: return FtdiChip::FT230X;
  }
  return FtdiChip::Unknown;
}

/// "1-1.2": the bus, then the port on each hub from the root.
std::string sysfs_name_of(libusb_device* device) {
  std::uint8_t ports[8];
  const int depth = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof ports));
  // A root hub has no port numbers, and sysfs calls it "usb1", not "1".
  std::string name = depth > 0 ? "" : "usb";
  name += std::to_string(libusb_get_bus_number(device));
  for (int i = 0; i < depth; ++i) {
    // Only the first port follows a dash: bus 3 with ports 2, 4, 1 gives "3-2.4.1".
    name += i == 0 ? '-' : '.';
    name += std::to_string(ports[i]);
  }
  return name;
}

// Owns one libftdi context from construction to destruction. Submitted writes stay in in_flight_
// until write_done() or close() has waited for them, and raw_fd_ borrows libusb's descriptor
// between prepare_raw_write() and close().
class LibftdiCalls final : public FtdiCalls {
 public:
  explicit LibftdiCalls(ftdi_context* context) : ftdi_(context) {}
  // close() comes first: waiting for writes and closing the device both need the context that
  // ftdi_free() releases.
  ~LibftdiCalls() override {
    (void)close();
    ftdi_free(ftdi_);
  }
  LibftdiCalls(const LibftdiCalls&) = delete;
  LibftdiCalls& operator=(const LibftdiCalls&) = delete;

  std::string error_text() override {
    const char* text = ftdi_get_error_string(ftdi_);
    return text != nullptr ? text : "unknown libftdi error";
  }

  int find_devices(UsbId id, std::vector<FtdiDevice>& found) override {
    ftdi_device_list* list = nullptr;
    const int count = ftdi_usb_find_all(ftdi_, &list, id.vendor, id.product);
    if (count < 0) return count;
    for (ftdi_device_list* entry = list; entry != nullptr; entry = entry->next) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(entry->dev, &descriptor) < 0) continue;
      FtdiDevice device;
      device.id = {descriptor.idVendor, descriptor.idProduct};
      device.bus = libusb_get_bus_number(entry->dev);
      device.address = libusb_get_device_address(entry->dev);
      device.sysfs_name = sysfs_name_of(entry->dev);
      char description[128] = "";
      char serial[128] = "";
      // Both buffers start empty, so a device whose strings cannot be read is still listed, with
      // strings_read false. The manufacturer is not asked for.
      device.strings_read = ftdi_usb_get_strings(ftdi_, entry->dev, nullptr, 0, description,
                                                 sizeof description, serial, sizeof serial) == 0;
      device.description = description;
      device.serial = serial;
      found.push_back(device);
    }
    // Freeing the list also drops its references to the libusb devices, so the entries in `found`
    // hold plain values and no device pointer.
    ftdi_list_free(&list);
    return count;
  }

  int set_interface(int interface_index) override {
    // Index 0 is port A. libftdi's INTERFACE_ANY has the value before INTERFACE_A, so an index
    // passed without the offset would choose the wrong port.
    return ftdi_set_interface(ftdi_, static_cast<ftdi_interface>(INTERFACE_A + interface_index));
  }

  int open(const FtdiDevice& device) override {
    const int result = ftdi_usb_open_bus_addr(ftdi_, device.bus, device.address);
    open_ = result == 0;
    if (open_) {
      // libftdi consults these fields for each bulk transfer, so setting them once here covers all
      // later reads and writes until they are changed.
      ftdi_->usb_read_timeout = kUsbTimeoutMs;
      ftdi_->usb_write_timeout = kUsbTimeoutMs;
    }
    return result;
  }

  FtdiChip chip() override { return chip_of(ftdi_->type); }
  int max_packet_size() override { return static_cast<int>(ftdi_->max_packet_size); }
  int set_read_chunk(int size) override {
    return ftdi_read_data_set_chunksize(ftdi_, static_cast<unsigned>(size));
  }
  int set_latency_timer(std::uint8_t milliseconds) override {
    return ftdi_set_latency_timer(ftdi_, milliseconds);
  }
  int set_bitmode(std::uint8_t outputs, std::uint8_t mode) override {
    return ftdi_set_bitmode(ftdi_, outputs, mode);
  }
  int set_baudrate(int rate) override { return ftdi_set_baudrate(ftdi_, rate); }
  int purge() override { return ftdi_tcioflush(ftdi_); }
  int write_data(const std::uint8_t* data, int size) override {
    return ftdi_write_data(ftdi_, data, size);
  }
  int read_data(std::uint8_t* data, int size) override { return ftdi_read_data(ftdi_, data, size); }
  int submit_write(const std::uint8_t* data, int size) override {
    // libftdi only reads from the buffer it is given.
    ftdi_transfer_control* control =
        ftdi_write_data_submit(ftdi_, const_cast<std::uint8_t*>(data), size);
    if (control == nullptr) return -1;
    in_flight_.push_back(control);
    // The ticket is the write's index in in_flight_: the first write gets 0, the next 1.
    return static_cast<int>(in_flight_.size() - 1);
  }
  int write_done(int ticket) override {
    // Refuses a ticket never given out and one already waited for, whose slot is null.
    if (ticket < 0 || static_cast<std::size_t>(ticket) >= in_flight_.size() ||
        in_flight_[static_cast<std::size_t>(ticket)] == nullptr) {
      return -1;
    }
    ftdi_transfer_control*& control = in_flight_[static_cast<std::size_t>(ticket)];
    const int result = ftdi_transfer_data_done(control);
    // ftdi_transfer_data_done() has freed the control, so the slot must not keep it. The slot is
    // nulled, not erased, because erasing would shift the tickets behind it: with 0, 1 and 2 in
    // flight, finishing 1 leaves 2 valid.
    control = nullptr;
    // The list shrinks only when no write is left, and tickets then start again at 0. While one
    // write is always pending, it keeps growing.
    if (std::all_of(in_flight_.begin(), in_flight_.end(),
                    [](const ftdi_transfer_control* c) { return c == nullptr; })) {
      in_flight_.clear();
    }
    return result;
  }
  int read_pins(std::uint8_t& pins) override { return ftdi_read_pins(ftdi_, &pins); }

  int close() override {
    // Withdrawn before anything is closed, so that a signal arriving later in close() finds -1 and
    // does not write to a descriptor number that may be closed or reused.
    raw_fd_.store(-1);
    // Pending transfers use the device handle and the callers' buffers, so they must end before
    // the device is closed.
    for (ftdi_transfer_control* control : in_flight_) {
      if (control != nullptr) (void)ftdi_transfer_data_done(control);
    }
    in_flight_.clear();
    // Makes a second call harmless, such as the destructor's after an explicit close().
    if (!open_) return 0;
    open_ = false;
    return ftdi_usb_close(ftdi_);
  }

  int node_access(const std::string& node) override {
    return ::access(node.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
  }

  std::string interface_driver(const FtdiDevice& device, int interface_index) override {
    const std::string dir = "/sys/bus/usb/devices/" + device.sysfs_name;
    int configuration = 1;
    std::ifstream value(dir + "/bConfigurationValue");
    // Reset here because a failed number extraction can store 0 in the variable.
    if (!(value >> configuration)) configuration = 1;
    // For device "1-1.2", configuration 1, interface 0, this is
    // /sys/bus/usb/devices/1-1.2:1.0/driver, a link that exists only while a driver is bound.
    const std::string link = dir + ":" + std::to_string(configuration) + "." +
                             std::to_string(interface_index) + "/driver";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return "";
    // readlink() adds no terminating null, so the string is built from the returned length.
    const std::string path(target, static_cast<std::size_t>(length));
    return path.substr(path.find_last_of('/') + 1);
  }

  int prepare_raw_write(const FtdiDevice& device) override {
    // libusb polls the descriptor of each device it opened: the one whose
    // node is this device's is the one holding the claimed interface.
    struct stat node {};
    // The device number is worked out by hand when the node cannot be examined: bus 2, address 4
    // gives minor 128 + 3 = 131.
    const dev_t wanted =
        ::stat(device.node().c_str(), &node) == 0 && S_ISCHR(node.st_mode)
            ? node.st_rdev
            : makedev(kUsbDeviceMajor, (device.bus - 1u) * 128u + (device.address - 1u));
    const libusb_pollfd** fds = libusb_get_pollfds(ftdi_->usb_ctx);
    if (fds == nullptr) return ENOENT;
    int found = -1;
    for (const libusb_pollfd** fd = fds; *fd != nullptr; ++fd) {
      struct stat held {};
      // libusb's own event descriptors are in this list too; comparing the character device number
      // passes over them.
      if (::fstat((*fd)->fd, &held) == 0 && S_ISCHR(held.st_mode) && held.st_rdev == wanted) {
        found = (*fd)->fd;
      }
    }
    // Frees only the array. The descriptor still belongs to libusb and must not be closed here.
    libusb_free_pollfds(fds);
    if (found < 0) return ENOENT;
    // libftdi names the endpoint the chip takes data on "in_ep".
    raw_endpoint_ = static_cast<unsigned>(ftdi_->in_ep);
    // Stored after the endpoint, since a signal handler that sees a valid descriptor goes on to
    // use raw_endpoint_ at once.
    raw_fd_.store(found);
    return 0;
  }

  // Keeps to an atomic load, the stack and one system call, with no allocation, lock or libftdi
  // call, because it may interrupt any of them.
  int raw_write(std::uint8_t value) noexcept override {
    const int fd = raw_fd_.load();
    if (fd < 0) return EBADF;
    std::uint8_t byte = value;
    usbdevfs_bulktransfer bulk{raw_endpoint_, 1, kRawWriteTimeoutMs, &byte};
    int result;
    do {
      result = ::ioctl(fd, USBDEVFS_BULK, &bulk);
    } while (result < 0 && errno == EINTR);
    // The ioctl returns the number of bytes moved, so 1 is success, a negative result is reported
    // through errno, and 0 becomes EIO.
    return result == 1 ? 0 : (result < 0 ? errno : EIO);
  }

 private:
  ftdi_context* const ftdi_;
  bool open_ = false;
  // The writes submitted and not yet waited for, by ticket.
  std::vector<ftdi_transfer_control*> in_flight_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<int> raw_fd_{-1};
  // An atomic built on a lock could deadlock if the handler interrupted the thread holding it.
  static_assert(std::atomic<int>::is_always_lock_free);
  unsigned raw_endpoint_ = 0;
};

}  // namespace

Result<std::unique_ptr<FtdiCalls>> make_libftdi_calls() {
  ftdi_context* context = ftdi_new();
  if (context == nullptr) {
    return PlatformError{ErrorCode::DeviceUnavailable,
                         "starting libftdi: ftdi_new failed (libusb could not start: is usbfs, "
                         "/dev/bus/usb, there?)"};
  }
  // From here the LibftdiCalls object owns the context and frees it.
  return std::unique_ptr<FtdiCalls>(std::make_unique<LibftdiCalls>(context));
}

}  // namespace lpt

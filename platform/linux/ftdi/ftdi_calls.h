#pragma once
// The calls the FTDI adapter makes into libftdi (and the few it makes into
// the system beside it), one method each, so that the adapter's logic and
// every refusal can be reproduced without a chip.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/ftdi/ftdi_options.h"

namespace lpt {

/// The chip families libftdi tells apart (by the device's bcdDevice).
enum class FtdiChip { AM, BM, FT2232C, FT232R, FT2232H, FT4232H, FT232H, FT230X, Unknown };

/// "FT232H", "FT232BM", ...
const char* chip_name(FtdiChip chip);

/// A USB device found with an FTDI id.
struct FtdiDevice {
  UsbId id;
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  /// The kernel's name of the device in sysfs ("1-1.2"), for its interfaces.
  std::string sysfs_name;
  /// The strings read from it; empty when it has none or they could not be
  /// read (strings_read false: opening it was refused, most often).
  std::string serial;
  std::string description;
  bool strings_read = false;

  /// "/dev/bus/usb/001/004", the usbfs node libusb opens.
  std::string node() const;
};

/// Every libftdi method returns libftdi's own value: 0 (or a count) on
/// success, a negative code on failure, whose text error_text() then gives.
/// The methods not from libftdi return 0 or an errno value. raw_write is
/// the only one that may run in a signal handler.
/// How long one bulk read or write through libftdi waits for the chip
/// before it fails (libftdi's own default is 5 s): about the time a read
/// that brings too few samples is given (kSamplePatienceNs), so that a chip
/// that stops answering ends the run as soon.
inline constexpr int kUsbTimeoutMs = 1000;
/// What a libftdi read returns when its bulk transfer timed out (libusb's
/// LIBUSB_ERROR_TIMEOUT, passed on as it is).
inline constexpr int kUsbTimedOut = -7;

class FtdiCalls {
 public:
  virtual ~FtdiCalls() = default;

  /// libftdi's description of the last failure ("usb bulk write failed").
  virtual std::string error_text() = 0;

  /// ftdi_usb_find_all for `id` ({0, 0}: every id libftdi knows as FTDI's),
  /// each device's strings read with ftdi_usb_get_strings. Appends to
  /// `found`; returns the count or a negative code.
  virtual int find_devices(UsbId id, std::vector<FtdiDevice>& found) = 0;
  /// ftdi_set_interface(INTERFACE_A + index); before open().
  virtual int set_interface(int interface_index) = 0;
  /// ftdi_usb_open_bus_addr: opens and claims the interface (detaching the
  /// kernel's ftdi_sio first), resets the chip, learns its type; then every
  /// bulk read and write waits kUsbTimeoutMs at most.
  virtual int open(const FtdiDevice& device) = 0;
  /// The type of the chip open().
  virtual FtdiChip chip() = 0;
  /// wMaxPacketSize of its bulk endpoints, as libftdi took it (512 for a
  /// -H chip at high speed, else 64).
  virtual int max_packet_size() = 0;
  /// ftdi_read_data_set_chunksize: the size of each bulk read (4096 by
  /// default). One packet's size makes a read end with each full packet
  /// instead of waiting for a short one.
  virtual int set_read_chunk(int size) = 0;
  virtual int set_latency_timer(std::uint8_t milliseconds) = 0;
  /// ftdi_set_bitmode(outputs, mode).
  virtual int set_bitmode(std::uint8_t outputs, std::uint8_t mode) = 0;
  /// ftdi_set_baudrate: in a bit-bang mode libftdi programs 4 x `rate`.
  virtual int set_baudrate(int rate) = 0;
  /// ftdi_tcioflush: both FIFOs (and libftdi's read buffer) emptied.
  virtual int purge() = 0;
  /// ftdi_write_data: the whole `size` bytes, or a negative code.
  virtual int write_data(const std::uint8_t* data, int size) = 0;
  /// ftdi_read_data: up to `size` samples, possibly 0, or a negative code
  /// (kUsbTimedOut when the chip sent nothing at all, not even its status
  /// bytes, for kUsbTimeoutMs).
  virtual int read_data(std::uint8_t* data, int size) = 0;
  /// ftdi_write_data_submit: starts writing the `size` bytes and returns
  /// at once, with a ticket for write_done(), or a negative code. The bytes
  /// must stay as they are until then. Many writes may be in flight; the
  /// chip takes them in the order submitted. Reads through read_data (and
  /// any wait on libusb) complete them meanwhile.
  virtual int submit_write(const std::uint8_t* data, int size) = 0;
  /// ftdi_transfer_data_done: waits for the write `ticket` to end (at most
  /// kUsbTimeoutMs after it was submitted): the count written, or a
  /// negative code. Every ticket must be waited for once, before close().
  virtual int write_done(int ticket) = 0;
  /// ftdi_read_pins: the pins now.
  virtual int read_pins(std::uint8_t& pins) = 0;
  /// ftdi_usb_close. The chip stays in the bit mode it is in.
  virtual int close() = 0;

  /// access(node, R_OK | W_OK): 0 or the errno value. For advice only.
  virtual int node_access(const std::string& node) = 0;
  /// The name of the kernel driver bound to interface `interface_index` of
  /// `device` ("ftdi_sio", "usbfs"), "" when none is. For advice only.
  virtual std::string interface_driver(const FtdiDevice& device, int interface_index) = 0;

  /// After open(): finds the usbfs descriptor libusb holds for the device,
  /// for raw_write. 0 or an errno value (raw_write then always fails).
  virtual int prepare_raw_write(const FtdiDevice& device) = 0;
  /// One byte to the chip's bulk OUT endpoint by a single usbfs ioctl on
  /// that descriptor, beside libftdi: async-signal-safe. The byte's sample
  /// is left in the chip, for the next purge() to drop. 0 or an errno value.
  virtual int raw_write(std::uint8_t value) noexcept = 0;
};

/// libftdi's calls on a context of their own, or, in a build without
/// libftdi1 (ftdi_none.cpp), the refusal that says how to get one.
Result<std::unique_ptr<FtdiCalls>> make_libftdi_calls();

}  // namespace lpt

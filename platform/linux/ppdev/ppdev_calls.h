#pragma once
// The system calls the ppdev port makes, one method per call, so that
// every refusal of the kernel can be reproduced without a port.

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "platform/linux/files/device_node.h"
#include "platform/linux/ppdev/ppdev_port.h"
#include "platform/port.h"

namespace lpt {

/// The major number of the kernel's ppdev driver (/dev/parportN).
inline constexpr unsigned kPpdevMajor = 99;

/// One ppdev operation each. Every method returns 0 on success or the errno
/// value of the failed call. The methods used by signal-time clean-up
/// (write_data, release, close) must stay async-signal-safe.
class PpdevCalls {
 public:
  virtual ~PpdevCalls() = default;
  /// open(path, O_RDWR | O_CLOEXEC); the descriptor goes to `fd`.
  virtual int open(const std::string& path, int& fd) = 0;
  /// PPEXCL: no other driver may share the port once it is claimed.
  virtual int exclusive(int fd) = 0;
  /// PPCLAIM.
  virtual int claim(int fd) = 0;
  /// PPSETMODE with IEEE1284_MODE_COMPAT (plain compatibility mode).
  virtual int set_compatibility_mode(int fd) = 0;
  /// PPDATADIR 0: the port drives the data lines.
  virtual int set_forward_direction(int fd) = 0;
  /// PPWDATA.
  virtual int write_data(int fd, std::uint8_t value) = 0;
  /// PPRSTATUS; the register goes to `value`.
  virtual int read_status(int fd, std::uint8_t& value) = 0;
  /// PPRELEASE.
  virtual int release(int fd) = 0;
  /// close(fd).
  virtual int close(int fd) = 0;
  /// What the file at `path` is, for the advice of a refusal. Not a ppdev
  /// call.
  virtual DeviceNode node(const std::string& path) = 0;
};

/// The real calls, through the kernel.
std::unique_ptr<PpdevCalls> make_system_ppdev_calls();

/// The ppdev port on `calls` (owned). make_ppdev_port is this with
/// make_system_ppdev_calls(). `default_port`: the path is the default, not
/// the user's choice; `missing_port` as for make_ppdev_port.
std::unique_ptr<Port> make_ppdev_port_on(const std::string& device_path, bool default_port,
                                         std::unique_ptr<PpdevCalls> calls,
                                         MissingPortAdvice missing_port = {});

}  // namespace lpt

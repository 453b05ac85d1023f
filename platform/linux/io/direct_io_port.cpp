#include "platform/linux/io/direct_io_port.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/text.h"
#include "platform/linux/signals/pin_port.h"

namespace lpt {

namespace {

class DirectIoPort : public PinPort {
 public:
  DirectIoPort(Key key, std::uint16_t base, std::unique_ptr<PortInstructions> io,
               std::unique_ptr<IdentityCalls> identity)
      : PinPort(key), base_(base), io_(std::move(io)), identity_(std::move(identity)) {}

  std::string describe() const override { return "io:" + hex_text(base_); }

 private:
  // PinPort: the kernel's permission, then one instruction an access.
  Status take() override {
    if (int e = io_->permit(base_, kIoRegisterCount, true)) return refusal(e);
    // Nothing may happen with the privilege that ioperm needed.
    if (Status failed = give_up_set_id_privilege(*identity_); !failed.ok()) {
      put_down();
      return failed;
    }
    return {};
  }
  void put_down() noexcept override { (void)io_->permit(base_, kIoRegisterCount, false); }
  Status write_pins(std::uint8_t value) override {
    io_->out(base_, value);
    return {};
  }
  Result<std::uint8_t> read_pins() override {
    return io_->in(static_cast<std::uint16_t>(base_ + 1));
  }

  // HeldLines::Raw: one out instruction. The access stays while stopped (a
  // run that was only stopped goes on with it; a run that ends loses it with
  // the process), so there is nothing to let go or take back.
  bool drive(std::uint8_t value) noexcept override {
    io_->out(base_, value);
    return true;
  }

  PlatformError refusal(int e) const {
    const std::string what = "asking the kernel for I/O ports " + hex_text(base_) + " to " +
                             hex_text(base_ + kIoRegisterCount - 1u) + ": " + std::strerror(e) +
                             ". ";
    switch (e) {
      case EPERM:
      case EACCES:
        return {ErrorCode::PermissionDenied,
                what +
                    "Direct port I/O needs root or the CAP_SYS_RAWIO capability, and a "
                    "kernel that is not locked down (as under Secure Boot); ppdev "
                    "(LPTSEND_PORT=/dev/parport0) needs neither"};
      case ENOSYS:
      case EINVAL:
        return {ErrorCode::DeviceUnavailable,
                what +
                    "This kernel gives programs no access to I/O ports; use ppdev "
                    "(LPTSEND_PORT=/dev/parportN)"};
      default:
        return errno_error(e, "asking the kernel for I/O ports " + hex_text(base_) + " to " +
                                  hex_text(base_ + kIoRegisterCount - 1u));
    }
  }

  const std::uint16_t base_;
  const std::unique_ptr<PortInstructions> io_;
  const std::unique_ptr<IdentityCalls> identity_;
};

}  // namespace

std::unique_ptr<Port> make_direct_io_port(std::uint16_t base, std::unique_ptr<PortInstructions> io,
                                          std::unique_ptr<IdentityCalls> identity) {
  return make_pin_port<DirectIoPort>(base, std::move(io), std::move(identity));
}

}  // namespace lpt

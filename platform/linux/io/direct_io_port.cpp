#include "platform/linux/io/direct_io_port.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/text.h"
#include "platform/linux/signals/held_lines.h"

namespace lpt {

namespace {

class DirectIoPort final : public Port, private HeldLines::Raw {
 public:
  DirectIoPort(std::uint16_t base, std::unique_ptr<PortInstructions> io,
               std::unique_ptr<IdentityCalls> identity)
      : base_(base), io_(std::move(io)), identity_(std::move(identity)) {}
  ~DirectIoPort() override { (void)release(); }

  Status open() override {
    if (open_) return {};
    if (int e = io_->permit(base_, kIoRegisterCount, true)) return refusal(e);
    // Nothing may happen with the privilege that ioperm needed.
    Status failed = give_up_set_id_privilege(*identity_);
    if (failed.ok()) failed = lines_.start(describe());
    if (!failed.ok()) {
      (void)io_->permit(base_, kIoRegisterCount, false);
      return failed;
    }
    open_ = true;
    return {};
  }

  Status write_data(std::uint8_t value) override {
    if (!open_) return not_open();
    lines_.recording(value);
    io_->out(base_, value);
    return {};
  }

  Result<std::uint8_t> read_status() override {
    if (!open_) return not_open();
    return io_->in(static_cast<std::uint16_t>(base_ + 1));
  }

  Status release() override {
    if (!open_) return {};
    lines_.finish();
    open_ = false;
    (void)io_->permit(base_, kIoRegisterCount, false);
    return {};
  }

  std::string describe() const override { return "io:" + hex_text(base_); }

 private:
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

  PlatformError not_open() const {
    return PlatformError{ErrorCode::DeviceIoError,
                         "using " + describe() + ": the port is not open"};
  }

  const std::uint16_t base_;
  const std::unique_ptr<PortInstructions> io_;
  const std::unique_ptr<IdentityCalls> identity_;
  bool open_ = false;
  HeldLines lines_{*this};
};

}  // namespace

std::unique_ptr<Port> make_direct_io_port(std::uint16_t base, std::unique_ptr<PortInstructions> io,
                                          std::unique_ptr<IdentityCalls> identity) {
  return std::make_unique<DirectIoPort>(base, std::move(io), std::move(identity));
}

}  // namespace lpt

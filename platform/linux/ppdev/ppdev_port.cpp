#include "platform/linux/ppdev/ppdev_port.h"

#include <atomic>
#include <cerrno>

#include "platform/linux/ppdev/ppdev_calls.h"
#include "platform/linux/ppdev/ppdev_refusals.h"
#include "platform/linux/signals/pin_port.h"

namespace lpt {

namespace {

/// A port lent by ppdev. Taken in open() in the order the driver wants:
/// exclusive use is asked before the claim, then compatibility mode and the
/// forward direction, so the data lines are driven by the port. Around a
/// stop the claim is given back and taken again; the descriptor stays open,
/// and since it was opened for exclusive use no other driver can take the
/// port meanwhile.
class PpdevPort : public PinPort {
 public:
  PpdevPort(Key key, std::string path, bool default_port, std::unique_ptr<PpdevCalls> calls,
            MissingPortAdvice missing_port)
      : PinPort(key),
        path_(std::move(path)),
        default_port_(default_port),
        calls_(std::move(calls)),
        missing_port_(std::move(missing_port)) {}
  std::string describe() const override { return path_; }

 private:
  // PinPort: the descriptor opened and the port claimed, one ioctl an
  // access.
  Status take() override {
    int fd = -1;
    if (int e = calls_->open(path_, fd)) return refusal(PpdevStep::Open, e);
    if (Status failed = claim(fd); !failed.ok()) {
      (void)calls_->close(fd);
      return failed;
    }
    fd_.store(fd);
    return {};
  }
  void put_down() noexcept override {
    if (const int fd = fd_.exchange(-1); fd >= 0) (void)calls_->close(fd);
  }
  Status write_pins(std::uint8_t value) override {
    if (int e = calls_->write_data(fd_.load(std::memory_order_relaxed), value)) {
      return refusal(PpdevStep::WriteData, e);
    }
    return {};
  }
  Result<std::uint8_t> read_pins() override {
    std::uint8_t status = 0;
    if (int e = calls_->read_status(fd_.load(std::memory_order_relaxed), status)) {
      return refusal(PpdevStep::ReadStatus, e);
    }
    return status;
  }
  PlatformError not_taken_again() const override {
    return {ErrorCode::DeviceUnavailable,
            "claiming " + path_ + " again after the run was stopped: refused"};
  }

  Status claim(int fd) {
    if (int e = calls_->exclusive(fd)) return refusal(PpdevStep::Exclusive, e);
    if (int e = calls_->claim(fd)) return refusal(PpdevStep::Claim, e);
    Status failed;
    if (int e = calls_->set_compatibility_mode(fd)) {
      failed = refusal(PpdevStep::SetMode, e);
    } else if (int e2 = calls_->set_forward_direction(fd)) {
      failed = refusal(PpdevStep::SetDirection, e2);
    }
    if (!failed.ok()) (void)calls_->release(fd);
    return failed;
  }

  // HeldLines::Raw: ioctls on the prepared descriptor, async-signal-safe.
  bool drive(std::uint8_t value) noexcept override {
    const int fd = fd_.load();
    return fd >= 0 && calls_->write_data(fd, value) == 0;
  }
  bool let_go() noexcept override {
    if (const int fd = fd_.load(); fd >= 0) (void)calls_->release(fd);
    return true;
  }
  bool take_back() noexcept override {
    const int fd = fd_.load();
    return fd >= 0 && calls_->claim(fd) == 0;
  }

  PlatformError refusal(PpdevStep step, int e) const {
    return ppdev_refusal(step, e, path_, calls_->node(path_), default_port_, missing_port_);
  }

  const std::string path_;
  const bool default_port_;
  const std::unique_ptr<PpdevCalls> calls_;
  const MissingPortAdvice missing_port_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<int> fd_{-1};
  static_assert(std::atomic<int>::is_always_lock_free);
};

}  // namespace

std::unique_ptr<Port> make_ppdev_port_on(const std::string& device_path, bool default_port,
                                         std::unique_ptr<PpdevCalls> calls,
                                         MissingPortAdvice missing_port) {
  return make_pin_port<PpdevPort>(device_path, default_port, std::move(calls),
                                  std::move(missing_port));
}

}  // namespace lpt

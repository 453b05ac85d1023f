#include "platform/linux/ppdev/ppdev_port.h"

#include <atomic>
#include <cerrno>

#include "platform/linux/ppdev/ppdev_calls.h"
#include "platform/linux/ppdev/ppdev_refusals.h"
#include "platform/linux/signals/held_lines.h"

namespace lpt {

namespace {

/// A port lent by ppdev. Taken in open() in the order the driver wants:
/// exclusive use is asked before the claim, then compatibility mode and the
/// forward direction, so the data lines are driven by the port. Around a
/// stop the claim is given back and taken again; the descriptor stays open,
/// and since it was opened for exclusive use no other driver can take the
/// port meanwhile.
class PpdevPort final : public Port, private HeldLines::Raw {
 public:
  PpdevPort(std::string path, bool default_port, std::unique_ptr<PpdevCalls> calls)
      : path_(std::move(path)), default_port_(default_port), calls_(std::move(calls)) {}
  ~PpdevPort() override { (void)release(); }

  Status open() override {
    if (fd_.load() >= 0) return {};
    int fd = -1;
    if (int e = calls_->open(path_, fd)) return refusal(PpdevStep::Open, e);
    if (Status failed = take(fd); !failed.ok()) {
      (void)calls_->close(fd);
      return failed;
    }
    fd_.store(fd);
    if (Status failed = lines_.start(path_); !failed.ok()) {
      (void)calls_->release(fd);
      fd_.store(-1);
      (void)calls_->close(fd);
      return failed;
    }
    return {};
  }

  Status write_data(std::uint8_t value) override {
    const int fd = fd_.load(std::memory_order_relaxed);
    if (fd < 0) return not_open();
    if (!lines_.held()) return not_claimed_again();
    lines_.recording(value);
    if (int e = calls_->write_data(fd, value)) return refusal(PpdevStep::WriteData, e);
    return {};
  }

  Result<std::uint8_t> read_status() override {
    const int fd = fd_.load(std::memory_order_relaxed);
    if (fd < 0) return not_open();
    if (!lines_.held()) return not_claimed_again();
    std::uint8_t status = 0;
    if (int e = calls_->read_status(fd, status)) return refusal(PpdevStep::ReadStatus, e);
    return status;
  }

  Status release() override {
    const int fd = fd_.load();
    if (fd < 0) return {};
    // Nothing is left to report to at the end of a run: a failure here only
    // means the kernel takes the port back when the descriptor closes.
    lines_.finish();
    fd_.store(-1);
    (void)calls_->close(fd);
    return {};
  }

  std::string describe() const override { return path_; }

 private:
  Status take(int fd) {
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
    return ppdev_refusal(step, e, path_, calls_->node(path_), default_port_);
  }

  PlatformError not_open() const {
    return PlatformError{ErrorCode::DeviceIoError, "using " + path_ + ": the port is not open"};
  }

  PlatformError not_claimed_again() const {
    return PlatformError{ErrorCode::DeviceUnavailable,
                         "claiming " + path_ + " again after the run was stopped: refused"};
  }

  const std::string path_;
  const bool default_port_;
  const std::unique_ptr<PpdevCalls> calls_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<int> fd_{-1};
  static_assert(std::atomic<int>::is_always_lock_free);
  HeldLines lines_{*this};
};

}  // namespace

std::unique_ptr<Port> make_ppdev_port_on(const std::string& device_path, bool default_port,
                                         std::unique_ptr<PpdevCalls> calls) {
  return std::make_unique<PpdevPort>(device_path, default_port, std::move(calls));
}

}  // namespace lpt

#include "platform/linux/ppdev_backend.h"

#include <atomic>
#include <cerrno>

#include "platform/linux/emergency.h"
#include "platform/linux/ppdev_calls.h"
#include "platform/linux/ppdev_refusals.h"

namespace lpt {

namespace {

/// A port lent by ppdev. Taken in open() in the order the driver wants:
/// exclusive use is asked before the claim, then compatibility mode and the
/// forward direction, so the data lines are driven by the port.
class PpdevBackend final : public PortBackend {
 public:
  PpdevBackend(std::string path, std::unique_ptr<PpdevCalls> calls)
      : path_(std::move(path)), calls_(std::move(calls)) {}
  ~PpdevBackend() override { release(); }

  Status open() override {
    if (fd_.load() >= 0) return std::nullopt;
    int fd = -1;
    if (int e = calls_->open(path_, fd)) return refusal(PpdevStep::Open, e);
    if (Status failed = take(fd)) {
      (void)calls_->close(fd);
      return failed;
    }
    claimed_.store(true);
    fd_.store(fd);
    emergency_handle_ = register_emergency_action(&PpdevBackend::emergency_release, this);
    stop_handle_ = register_stop_action(&PpdevBackend::park, this);
    resume_handle_ = register_resume_action(&PpdevBackend::claim_again, this);
    return std::nullopt;
  }

  Status write_data(std::uint8_t value) override {
    const int fd = fd_.load(std::memory_order_relaxed);
    if (fd < 0) return not_open();
    if (!claimed_.load(std::memory_order_relaxed)) return not_claimed_again();
    // Recorded before the write, so that a signal right after it still
    // finds the lines to lower (after a refused write, the 0 at the end is
    // one too many, and harmless).
    last_data_.store(value, std::memory_order_relaxed);
    if (int e = calls_->write_data(fd, value)) return refusal(PpdevStep::WriteData, e);
    return std::nullopt;
  }

  Result<std::uint8_t> read_status() override {
    const int fd = fd_.load(std::memory_order_relaxed);
    if (fd < 0) return *not_open();
    if (!claimed_.load(std::memory_order_relaxed)) return *not_claimed_again();
    std::uint8_t status = 0;
    if (int e = calls_->read_status(fd, status)) return refusal(PpdevStep::ReadStatus, e);
    return status;
  }

  void release() override {
    const int fd = fd_.load();
    if (fd < 0) return;
    // Nothing is left to report to at the end of a run: a failure here only
    // means the kernel takes the port back when the descriptor closes.
    // Given back before the clean-up actions go, so that a signal in
    // between still finds the lines lowered.
    give_back(fd);
    unregister_emergency_action(emergency_handle_);
    unregister_stop_action(stop_handle_);
    unregister_resume_action(resume_handle_);
    emergency_handle_ = stop_handle_ = resume_handle_ = -1;
    fd_.store(-1);
    (void)calls_->close(fd);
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
    if (failed) (void)calls_->release(fd);
    return failed;
  }

  /// Every data line low (the clock with them) when a write of ours left
  /// any of them high, no write when they already are; then the claim given
  /// back. Async-signal-safe: ioctls on prepared values.
  void give_back(int fd) {
    if (!claimed_.load()) return;
    if (last_data_.load(std::memory_order_relaxed) != 0 && calls_->write_data(fd, 0) == 0) {
      last_data_.store(0, std::memory_order_relaxed);
    }
    // Cleared only once the lines are low, so that a signal before that
    // lowers them itself (writing the 0 once more).
    claimed_.store(false);
    (void)calls_->release(fd);
  }

  /// Before a stop, and at the last resort of a signal. The descriptor stays
  /// open: a run that was only stopped
  /// claims the port again when it continues (no other driver can take it
  /// meanwhile, since it was opened for exclusive use), and a run that ends
  /// closes it with the process.
  static void emergency_release(void* context) {
    auto* self = static_cast<PpdevBackend*>(context);
    const int fd = self->fd_.load();
    if (fd >= 0) self->give_back(fd);
  }

  /// Before a stop: the lines low and the claim given back, as at the end,
  /// with the value they held kept for the continue.
  static void park(void* context) {
    auto* self = static_cast<PpdevBackend*>(context);
    const int fd = self->fd_.load();
    if (fd < 0 || !self->claimed_.load()) return;
    self->parked_data_.store(self->last_data_.load(std::memory_order_relaxed));
    self->give_back(fd);
  }

  /// When a stopped run continues: claimed again, and the lines as they were
  /// at the stop, so that the link goes on from the level it left. A stop is
  /// taken at the start of a delay unit, so that unit still passes before
  /// the link's next write.
  static void claim_again(void* context) {
    auto* self = static_cast<PpdevBackend*>(context);
    const int fd = self->fd_.load();
    if (fd < 0 || self->claimed_.load() || self->calls_->claim(fd) != 0) return;
    self->claimed_.store(true);
    const std::uint8_t parked = self->parked_data_.exchange(0);
    if (parked == 0) return;
    self->last_data_.store(parked, std::memory_order_relaxed);  // before, as in write_data
    (void)self->calls_->write_data(fd, parked);
  }

  PlatformError refusal(PpdevStep step, int e) const {
    const bool needs_group = e == EACCES || e == EPERM;
    return ppdev_refusal(step, e, path_, needs_group ? calls_->group_of(path_) : "");
  }

  Status not_open() const {
    return PlatformError{ErrorCode::DeviceIoError, "using " + path_ + ": the port is not open"};
  }

  Status not_claimed_again() const {
    return PlatformError{ErrorCode::DeviceUnavailable,
                         "claiming " + path_ + " again after the run was stopped: refused"};
  }

  const std::string path_;
  const std::unique_ptr<PpdevCalls> calls_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<int> fd_{-1};
  std::atomic<std::uint8_t> last_data_{0};
  /// What the lines held when the run was stopped; 0 otherwise.
  std::atomic<std::uint8_t> parked_data_{0};
  std::atomic<bool> claimed_{false};
  int emergency_handle_ = -1;
  int stop_handle_ = -1;
  int resume_handle_ = -1;
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace

std::unique_ptr<PortBackend> make_ppdev_backend_on(const std::string& device_path,
                                                   std::unique_ptr<PpdevCalls> calls) {
  return std::make_unique<PpdevBackend>(device_path, std::move(calls));
}

}  // namespace lpt

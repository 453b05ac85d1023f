#include "platform/linux/direct_io_backend.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/emergency.h"
#include "platform/text.h"

namespace lpt {

namespace {

PlatformError bad_base(std::string_view text, const std::string& why) {
  return {ErrorCode::BadFileName, "LPTSEND_PORT=io:" + std::string(text) + ": " + why};
}

class DirectIoBackend final : public PortBackend {
 public:
  DirectIoBackend(std::uint16_t base, std::unique_ptr<PortInstructions> io,
                  std::unique_ptr<IdentityCalls> identity)
      : base_(base), io_(std::move(io)), identity_(std::move(identity)) {}
  ~DirectIoBackend() override { release(); }

  Status open() override {
    if (open_.load()) return std::nullopt;
    if (int e = io_->permit(base_, kIoRegisterCount, true)) return refusal(e);
    // Nothing may happen with the privilege that ioperm needed.
    if (Status failed = give_up_set_id_privilege(*identity_)) {
      (void)io_->permit(base_, kIoRegisterCount, false);
      return failed;
    }
    open_.store(true);
    emergency_handle_ = register_emergency_action(&DirectIoBackend::emergency_release, this);
    stop_handle_ = register_stop_action(&DirectIoBackend::park, this);
    resume_handle_ = register_resume_action(&DirectIoBackend::unpark, this);
    return std::nullopt;
  }

  Status write_data(std::uint8_t value) override {
    if (!open_.load(std::memory_order_relaxed)) return not_open();
    // Recorded before the write, so that a signal right after it still
    // finds the lines to lower.
    last_data_.store(value, std::memory_order_relaxed);
    io_->out(base_, value);
    return std::nullopt;
  }

  Result<std::uint8_t> read_status() override {
    if (!open_.load(std::memory_order_relaxed)) return *not_open();
    return io_->in(static_cast<std::uint16_t>(base_ + 1));
  }

  void release() override {
    if (!open_.load()) return;
    // Lowered before the clean-up action goes, so that a signal in between
    // still finds the lines low.
    lower_lines();
    unregister_emergency_action(emergency_handle_);
    unregister_stop_action(stop_handle_);
    unregister_resume_action(resume_handle_);
    emergency_handle_ = stop_handle_ = resume_handle_ = -1;
    open_.store(false);
    (void)io_->permit(base_, kIoRegisterCount, false);
  }

  std::string describe() const override { return "io:" + hex_text(base_); }

 private:
  /// Every data line low (the clock with them) when a write of ours left
  /// any of them high; no write when they already are. Async-signal-safe:
  /// at most one out instruction.
  void lower_lines() {
    if (last_data_.load(std::memory_order_relaxed) == 0) return;
    io_->out(base_, 0);
    // Cleared only once the 0 is out, so that a signal before it writes it.
    last_data_.store(0, std::memory_order_relaxed);
  }

  /// Before a stop, and at the last resort of a signal: only the lines. The
  /// access stays, for a run that was only stopped; a run that ends loses it
  /// with the process.
  static void emergency_release(void* context) {
    auto* self = static_cast<DirectIoBackend*>(context);
    if (self->open_.load()) self->lower_lines();
  }

  /// Before a stop: the lines low, the value they held kept for the continue.
  static void park(void* context) {
    auto* self = static_cast<DirectIoBackend*>(context);
    if (!self->open_.load()) return;
    self->parked_data_.store(self->last_data_.load(std::memory_order_relaxed));
    self->lower_lines();
  }

  /// When a stopped run continues: the lines as they were at the stop, so
  /// that the link goes on from the level it left (a stop is taken at the
  /// start of a delay unit, which still passes before the next write).
  static void unpark(void* context) {
    auto* self = static_cast<DirectIoBackend*>(context);
    const std::uint8_t parked = self->parked_data_.exchange(0);
    if (!self->open_.load() || parked == 0) return;
    self->last_data_.store(parked, std::memory_order_relaxed);  // before, as in write_data
    self->io_->out(self->base_, parked);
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

  Status not_open() const {
    return PlatformError{ErrorCode::DeviceIoError,
                         "using " + describe() + ": the port is not open"};
  }

  const std::uint16_t base_;
  const std::unique_ptr<PortInstructions> io_;
  const std::unique_ptr<IdentityCalls> identity_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<bool> open_{false};
  std::atomic<std::uint8_t> last_data_{0};
  /// What the lines held when the run was stopped; 0 otherwise.
  std::atomic<std::uint8_t> parked_data_{0};
  int emergency_handle_ = -1;
  int stop_handle_ = -1;
  int resume_handle_ = -1;
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace

Result<std::uint16_t> parse_io_base(std::string_view text) {
  if (text.empty()) return bad_base(text, "give the port's base address, for example io:0x378");
  if (!text.starts_with("0x") && !text.starts_with("0X")) {
    return bad_base(text, "write the base address in hexadecimal with 0x, for example io:0x378");
  }
  const std::string_view digits = text.substr(2);
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error == std::errc::invalid_argument ||
      end != digits.data() + digits.size()) {
    return bad_base(text, "not a hexadecimal address (for example io:0x378)");
  }
  if (error == std::errc::result_out_of_range || value > kHighestIoBase) {
    return bad_base(text,
                    "the three registers from the base must lie below 0x10000, so the "
                    "base can be at most " +
                        hex_text(kHighestIoBase));
  }
  if (value < kLowestIoBase) {
    return bad_base(text,
                    "ports below " + hex_text(kLowestIoBase) +
                        " belong to the motherboard's controllers; a parallel port is "
                        "usually at 0x378, 0x278 or 0x3BC, a PCI card's where lspci -v shows");
  }
  return static_cast<std::uint16_t>(value);
}

std::unique_ptr<PortBackend> make_direct_io_backend(std::uint16_t base,
                                                    std::unique_ptr<PortInstructions> io,
                                                    std::unique_ptr<IdentityCalls> identity) {
  return std::make_unique<DirectIoBackend>(base, std::move(io), std::move(identity));
}

}  // namespace lpt

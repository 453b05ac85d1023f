#pragma once
// The data lines an adapter drives, as the end of a run and the signals
// need them: lowered at every end (a signal's last resort included), given
// back before a stop (Ctrl+Z) and driven again as they were when the run
// goes on.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/linux/signals/signal_actions.h"

namespace lpt {

class HeldLines {
 public:
  /// The adapter's own raw operations. drive() and let_go() run in signal
  /// handlers and must be async-signal-safe (an ioctl, an out instruction,
  /// a close); take_back() runs in ordinary code, at a check point.
  class Raw {
   public:
    virtual ~Raw() = default;
    /// Drives the data lines with `value`; false when that failed.
    virtual bool drive(std::uint8_t value) noexcept = 0;
    /// Gives the adapter back (a claim, a line request) for a stop or the
    /// end; false when there is nothing to give back (the adapter stays
    /// held, and needs no take_back).
    virtual bool let_go() noexcept { return false; }
    /// Takes it back when a stopped run goes on; false when refused.
    virtual bool take_back() noexcept { return true; }
  };

  /// `raw` is not owned and must outlive this.
  explicit HeldLines(Raw& raw) : raw_(raw) {}
  ~HeldLines() { finish(); }
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  /// The adapter is taken (its lines driven by it from now on): registers
  /// the clean-up, which lowers the lines and lets go at the last resort,
  /// and parks and puts them back around a stop. Fails only when the
  /// registration does; `what` names the adapter in that error.
  Status start(const std::string& what);

  /// Before each write of `value`: recorded first, so that a signal right
  /// after the write still finds the lines to lower (after a write that
  /// failed, the 0 at the end is one too many, and harmless).
  void recording(std::uint8_t value) { last_.store(value, std::memory_order_relaxed); }
  /// The value recorded last (0 once the lines were lowered).
  std::uint8_t last() const { return last_.load(std::memory_order_relaxed); }

  /// True while the adapter is taken: from start until it is let go (at a
  /// stop until it is taken back, at the last resort for good).
  bool held() const { return held_.load(std::memory_order_relaxed); }

  /// The end: every data line low when a write left any of them high (no
  /// write when they already are), then the adapter let go and the clean-up
  /// unregistered. Nothing when not started; safe to call again.
  void finish();

 private:
  /// Lines low, then let go. Async-signal-safe.
  void give_back() noexcept;
  static void on_emergency(void* self);
  static void on_stop(void* self);
  static void on_resume(void* self);

  Raw& raw_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<std::uint8_t> last_{0};
  /// What the lines held when the run was stopped; 0 otherwise.
  std::atomic<std::uint8_t> parked_{0};
  std::atomic<bool> held_{false};
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
  SignalActions actions_;
};

}  // namespace lpt

#include "platform/linux/signals/held_lines.h"

namespace lpt {

Status HeldLines::start(const std::string& what) {
  held_.store(true);
  actions_ = SignalActions(
      this, {&HeldLines::on_emergency, &HeldLines::on_stop, &HeldLines::on_resume}, what);
  if (!actions_.status().ok()) {
    held_.store(false);
    return actions_.status();
  }
  return {};
}

void HeldLines::finish() {
  // Given back before the clean-up goes, so that a signal in between still
  // finds the lines lowered.
  give_back();
  actions_.reset();
  held_.store(false);
}

void HeldLines::give_back() noexcept {
  if (!held_.load()) return;
  if (last_.load(std::memory_order_relaxed) != 0 && raw_.drive(0)) {
    // Cleared only once the lines are low, so that a signal before that
    // lowers them itself (writing the 0 once more).
    last_.store(0, std::memory_order_relaxed);
  }
  if (raw_.let_go()) held_.store(false);
}

void HeldLines::on_emergency(void* self) { static_cast<HeldLines*>(self)->give_back(); }

void HeldLines::on_stop(void* self) {
  auto& lines = *static_cast<HeldLines*>(self);
  if (!lines.held_.load()) return;
  lines.parked_.store(lines.last_.load(std::memory_order_relaxed));
  lines.give_back();
}

void HeldLines::on_resume(void* self) {
  // A stop is taken at the start of a delay unit with the clock low, so
  // that unit still passes before the link's next write: the link goes on
  // from the level it left, and only data out may change here, never the
  // clock.
  auto& lines = *static_cast<HeldLines*>(self);
  if (!lines.held_.load()) {
    if (!lines.raw_.take_back()) return;
    lines.held_.store(true);
  }
  const std::uint8_t parked = lines.parked_.exchange(0);
  if (parked == 0) return;
  lines.recording(parked);
  (void)lines.raw_.drive(parked);
}

}  // namespace lpt

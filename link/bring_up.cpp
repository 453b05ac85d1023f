#include "link/bring_up.h"

namespace lpt {

namespace {

constexpr int kMaxAttempts = 8;
constexpr std::int16_t kRequest = 0xA0;
constexpr std::uint8_t kExpectedReply = 0x80;
/// Written once at initialisation, before the first clock pulse (data bit 3).
constexpr std::uint8_t kInitialData = 8;

}  // namespace

BringUpOutcome bring_up_link(Link& link, DelayUnit& delay, Clock& clock, BringUpSteps& steps) {
  steps.starting();
  link.drive(kInitialData);
  steps.calibrating();
  CalibrationShown shown;
  shown.ips_count = delay.calibrate_delay(clock);
  // unit_ns() times a millisecond or so of units, once, when first asked.
  if (delay.fixed_length() > 0) {
    shown.set_unit_ns = delay.fixed_length();
    shown.set_unit_timed_ns = delay.unit_ns();
  } else if (delay.calibration().slow_clock) {
    const std::int64_t unit_ns = delay.unit_ns();
    // Told only when the slow clock made the unit shorter than the one the
    // line advises: under emulation the loop's steps are slow as well.
    if (unit_ns < DelayUnit::kAdvisedUnitNs) {
      shown.slow_poll_ns = delay.calibration().poll_ns;
      shown.short_unit_ns = unit_ns;
    }
  }
  if (DelayUnit::count_wraps(shown.ips_count)) shown.wrapped_unit_ns = delay.unit_ns();
  steps.calibrated(shown);
  steps.handshaking();

  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    steps.attempt_starting(attempt);
    link.lone_pulse();
    delay.spend_attempt_pause();
    delay.check_point();
    if (steps.abort_wanted()) return BringUpOutcome::Aborted;
    if (link.exchange_byte(kRequest) == kExpectedReply) return BringUpOutcome::Linked;
  }
  return BringUpOutcome::Unanswered;
}

}  // namespace lpt

#include "link/bring_up.h"

#include <cmath>

namespace lpt {

namespace {

constexpr int kMaxAttempts = 8;
constexpr std::int16_t kRequest = 0xA0;
constexpr std::uint8_t kExpectedReply = 0x80;
/// Written once at initialisation, before the first clock pulse (data bit 3).
constexpr std::uint8_t kInitialData = 8;
/// The attempt pause's limit is ips_count times this (link/delay.h).
constexpr std::int32_t kPauseFactor = 2;

}  // namespace

std::int64_t attempt_pause_units(std::int32_t ips_count) {
  const auto limit = static_cast<std::int32_t>(static_cast<std::uint32_t>(ips_count) *
                                               static_cast<std::uint32_t>(kPauseFactor));
  const std::int64_t steps = limit < 0 ? 0 : std::int64_t{limit} + 1;
  // A unit's loop runs floor(limit) + 1 steps (DelayUnit::run_steps).
  const float unit_limit = DelayUnit::limit_for(ips_count);
  const std::int64_t unit_steps =
      unit_limit < 0.0f ? 0 : static_cast<std::int64_t>(std::floor(unit_limit)) + 1;
  if (unit_steps <= 0) return steps;
  return (steps + unit_steps / 2) / unit_steps;
}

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
    if (link.in_simulated_time()) {
      link.wait_units(attempt_pause_units(delay.ips_count()));
    } else {
      delay.spend_attempt_pause();
    }
    delay.check_point();
    if (steps.abort_wanted()) return BringUpOutcome::Aborted;
    if (link.exchange_byte(kRequest) == kExpectedReply) return BringUpOutcome::Linked;
  }
  return BringUpOutcome::Unanswered;
}

}  // namespace lpt

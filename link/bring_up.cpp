#include "link/bring_up.h"

namespace lpt {

namespace {

constexpr int kMaxAttempts = 8;
constexpr std::int16_t kRequest = 0xA0;
constexpr std::uint8_t kExpectedReply = 0x80;
constexpr std::int32_t kPauseFactor = 2;
/// Written once at initialisation, before the first clock pulse (data bit 3).
constexpr std::uint8_t kInitialData = 8;

}  // namespace

std::int64_t attempt_pause(std::int32_t ips_count) {
  // double: the limit and the counter are compared as the wide values they
  // are, so a count past 2^24 still gives every step.
  const double limit = static_cast<double>(static_cast<std::int32_t>(
      static_cast<std::uint32_t>(ips_count) * static_cast<std::uint32_t>(kPauseFactor)));
  // volatile: the steps are the pause; the compiler must run every one.
  volatile double counter = 0.0;
  while (counter <= limit) counter = counter + 1.0;
  return static_cast<std::int64_t>(counter);  // one per step, from 0
}

std::int64_t attempt_pause_units(std::int32_t ips_count) {
  const auto limit = static_cast<std::int32_t>(static_cast<std::uint32_t>(ips_count) *
                                               static_cast<std::uint32_t>(kPauseFactor));
  const std::int64_t steps = limit < 0 ? 0 : std::int64_t{limit} + 1;
  const std::int64_t unit_steps = DelayUnit::steps_for(ips_count);
  if (unit_steps <= 0) return steps;
  return (steps + unit_steps / 2) / unit_steps;
}

BringUpOutcome bring_up_link(Link& link, DelayUnit& delay, Clock& clock, BringUpSteps& steps) {
  steps.starting();
  link.drive(kInitialData);
  steps.calibrating();
  CalibrationShown shown;
  shown.ips_count = delay.calibrate_delay(clock);
  if (delay.calibration().slow_clock && delay.fixed_length() == 0) {
    const std::int64_t unit_ns = delay.unit_ns();  // a few milliseconds of units, timed
    // Told only when the slow clock made the unit shorter than the one the
    // line advises: under emulation the loop's steps are slow as well.
    if (unit_ns < DelayUnit::kAdvisedUnitNs) {
      shown.slow_poll_ns = delay.calibration().poll_ns;
      shown.short_unit_ns = unit_ns;
    }
  }
  steps.calibrated(shown);
  steps.handshaking();

  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    steps.attempt_starting(attempt);
    link.lone_pulse();
    if (link.in_simulated_time()) {
      link.wait_units(attempt_pause_units(delay.ips_count()));
    } else {
      attempt_pause(delay.ips_count());
    }
    delay.check_point();
    if (steps.abort_wanted()) return BringUpOutcome::Aborted;
    if (link.exchange_byte(kRequest) == kExpectedReply) return BringUpOutcome::Linked;
  }
  return BringUpOutcome::Unanswered;
}

}  // namespace lpt

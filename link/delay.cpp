#include "link/delay.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace lpt {

namespace {
// 0.200000003 s: the single-precision constant the window is measured with.
constexpr float kMeasurementWindow = 0.2f;
constexpr double kDelayDivisor = 1500.0;
constexpr std::int32_t kDisplayFactor = 7;
constexpr std::int32_t kPauseFactor = 2;
/// What a unit_ns() without a measurement times: enough units for a
/// millisecond at the shortest units, few enough not to be noticed.
constexpr std::int64_t kShortestTimedNs = 1'000'000;

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
}  // namespace

float DelayUnit::limit_for(std::int32_t ips_count) {
  return static_cast<float>(static_cast<double>(ips_count) / kDelayDivisor);
}

// Out of line, so that the units and the benchmarks' reference run the same
// machine code, never one specialised for a constant limit.
[[gnu::noinline]] std::int64_t DelayUnit::run_steps(float limit) {
  // volatile: every step is a real load, add and store that the compiler may
  // neither remove nor merge.
  volatile float counter = 0.0f;
  while (counter <= limit) counter = counter + 1.0f;
  return static_cast<std::int64_t>(counter);  // one per step, from 0
}

std::int32_t DelayUnit::displayed_count(std::int32_t ips_count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ips_count) *
                                   static_cast<std::uint32_t>(kDisplayFactor));
}

bool DelayUnit::count_wraps(std::int32_t ips_count) {
  return displayed_count(ips_count) != std::int64_t{ips_count} * kDisplayFactor;
}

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

void DelayUnit::spend_attempt_pause() {
  pause_steps_spent_ += static_cast<std::uint64_t>(attempt_pause(ips_count_));
}

Calibration DelayUnit::measure_window(Clock& clock) {
  const RunningTime::Reading before =
      running_ != nullptr ? running_->now() : RunningTime::Reading{};
  std::int32_t polls = 0;
  const float start = clock.clock_seconds();
  const float end_time =
      static_cast<float>(static_cast<double>(start) + static_cast<double>(kMeasurementWindow));
  for (;;) {
    const float reading = clock.clock_seconds();
    // After midnight the clock starts again from 0; such a reading belongs
    // to the next day, so the window still closes after 0.2 s.
    const double on_start_day = reading < start ? static_cast<double>(reading) + kSecondsPerDay
                                                : static_cast<double>(reading);
    if (!(on_start_day < static_cast<double>(end_time))) break;
    polls = wrapping_add(polls, 1);
  }
  Calibration window;
  window.polls = polls;
  if (running_ != nullptr) {
    const RunningTime::Reading after = running_->now();
    window.window_ns = after.wall_ns - before.wall_ns;
    window.ran_ns = ran_between(before, after);
    window.away_ns = away_between(before, after);
    window.continued = after.continues != before.continues;
    // Every poll that counted and the one that ended the window, over the
    // time the program ran: a busy machine makes a window's polls fewer, not
    // its clock slower.
    const std::int64_t polled_ns = window.ran_ns > 0 ? window.ran_ns : window.window_ns;
    window.poll_ns = polled_ns / (static_cast<std::int64_t>(window.polls) + 2);
    window.slow_clock = window.poll_ns > kSlowPollNs;
  }
  return window;
}

std::int32_t DelayUnit::calibrate_delay(Clock& clock) {
  for (int window = 1;; ++window) {
    calibration_ = measure_window(clock);
    calibration_.windows = window;
    check_point();
    calibration_.paused =
        calibration_.continued || static_cast<double>(calibration_.away_ns) >
                                      kAwayTooLong * static_cast<double>(calibration_.window_ns);
    if (!calibration_.paused || window > kPauseRetries) break;
  }
  const std::int32_t corrected = corrected_count(calibration_);
  calibration_.scaled = corrected != calibration_.polls;
  ips_count_ = wrapping_add(ips_count_, corrected);
  return ips_count_;
}

std::int32_t DelayUnit::corrected_count(const Calibration& calibration) {
  // The time away is not time the program could have run.
  const std::int64_t could_run = calibration.window_ns - calibration.away_ns;
  const bool measured = could_run > 0 && calibration.ran_ns > 0;
  const double share =
      measured ? static_cast<double>(calibration.ran_ns) / static_cast<double>(could_run) : 1.0;
  if (share >= kRanEnough || calibration.polls <= 0) return calibration.polls;
  const double scaled = std::nearbyint(static_cast<double>(calibration.polls) / share);
  return scaled >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(scaled);
}

void DelayUnit::check_point() {
  if (signals_ != nullptr) signals_->check_signals();
}

void DelayUnit::delay_unit(Stops stops) {
  // Between units, never inside one: the steps and their cost stay as sized.
  if (stops == Stops::taken) {
    check_point();
  } else if (signals_ != nullptr) {
    signals_->check_ending_signals();
  }
  ++units_spent_;
  if (fixed_ns_ > 0 && monotonic_ != nullptr) {
    const std::int64_t start = monotonic_->now_ns();
    while (monotonic_->now_ns() - start < fixed_ns_) {
    }
    return;
  }
  steps_spent_ += static_cast<std::uint64_t>(run_steps(limit_for(ips_count_)));
}

std::int64_t DelayUnit::spend_units(std::int64_t count) {
  const std::int64_t start = monotonic_ != nullptr ? monotonic_->now_ns() : 0;
  for (std::int64_t unit = 0; unit < count; ++unit) delay_unit();
  return monotonic_ != nullptr ? monotonic_->now_ns() - start : 0;
}

void DelayUnit::timed_units(std::int64_t count) {
  const std::int64_t elapsed = spend_units(count);
  if (monotonic_ != nullptr && count > 0) unit_ns_ = elapsed / count;
}

std::int64_t DelayUnit::unit_ns() {
  if (unit_ns_ > 0 || monotonic_ == nullptr) return unit_ns_;
  // Doubled until the run is long enough to be timed well.
  for (std::int64_t count = 16;; count *= 2) {
    const std::int64_t elapsed = spend_units(count);
    if (elapsed >= kShortestTimedNs || count >= (std::int64_t{1} << 20)) {
      unit_ns_ = elapsed / count > 0 ? elapsed / count : 1;
      return unit_ns_;
    }
  }
}

}  // namespace lpt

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

std::int64_t DelayUnit::steps_for(std::int32_t ips_count) {
  const float limit = limit_for(ips_count);
  return limit < 0.0f ? 0 : static_cast<std::int64_t>(std::floor(limit)) + 1;
}

std::int32_t DelayUnit::displayed_count(std::int32_t ips_count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ips_count) *
                                   static_cast<std::uint32_t>(kDisplayFactor));
}

std::int32_t DelayUnit::calibrate_delay(Clock& clock) {
  const RunningTime::Reading before =
      running_ != nullptr ? running_->now() : RunningTime::Reading{};
  const std::int32_t count_before = ips_count_;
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
    ips_count_ = wrapping_add(ips_count_, 1);
  }
  calibration_ = Calibration{};
  calibration_.polls = wrapping_add(ips_count_, -count_before);
  if (running_ != nullptr) {
    const RunningTime::Reading after = running_->now();
    calibration_.window_ns = after.wall_ns - before.wall_ns;
    calibration_.ran_ns = ran_between(before, after);
    // Every poll that counted and the one that ended the window.
    calibration_.poll_ns =
        calibration_.window_ns / (static_cast<std::int64_t>(calibration_.polls) + 2);
    calibration_.slow_clock = calibration_.poll_ns > kSlowPollNs;
    const std::int32_t corrected = corrected_count(calibration_);
    calibration_.scaled = corrected != calibration_.polls;
    if (calibration_.scaled) ips_count_ = wrapping_add(count_before, corrected);
  }
  check_point();
  return ips_count_;
}

std::int32_t DelayUnit::corrected_count(const Calibration& calibration) {
  const bool measured = calibration.window_ns > 0 && calibration.ran_ns > 0;
  const double share = measured ? static_cast<double>(calibration.ran_ns) /
                                      static_cast<double>(calibration.window_ns)
                                : 1.0;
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
  const float limit = limit_for(ips_count_);
  // volatile: every step is a real load, add and store that the compiler may
  // neither remove nor merge.
  volatile float counter = 0.0f;
  while (counter <= limit) counter = counter + 1.0f;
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

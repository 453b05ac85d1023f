#include "link/delay.h"

#include <cmath>
#include <string>

#include "platform/text.h"

namespace lpt {

namespace {
constexpr float kMeasurementWindow = 0.2f;  // 0.200000003 s
constexpr double kDelayDivisor = 1500.0;
constexpr std::int32_t kDisplayFactor = 7;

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

void DelayUnit::calibrate_delay(Clock& clock, Console& console) {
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
  if (signals_ != nullptr) signals_->check_signals();
  console.print_line(std::string(" ") + std::string(kBlockGlyph) + " Bogus IPS count:" +
                     trim_right(number_text(displayed_count(ips_count_))) + "K");
}

void DelayUnit::delay_unit() const {
  // Between units, never inside one: the steps and their cost stay as sized.
  if (signals_ != nullptr) signals_->check_signals();
  ++units_spent_;
  const float limit = limit_for(ips_count_);
  // volatile: every step is a real load, add and store that the compiler may
  // neither remove nor merge.
  volatile float counter = 0.0f;
  while (counter <= limit) counter = counter + 1.0f;
}

}  // namespace lpt

#pragma once

namespace lpt {

inline constexpr float kSecondsPerDay = 86400.0f;

class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since local midnight: the time of day in hundredths of a second
  /// divided by 100, in single precision. 0 again at midnight.
  virtual float clock_seconds() = 0;
};

}  // namespace lpt

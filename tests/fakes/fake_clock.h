#pragma once
// A clock that moves by a fixed step at every reading.

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace lpt::testing {

class FakeClock final : public Clock {
 public:
  /// Starts at `start` seconds and adds `step` after each reading, wrapping
  /// at midnight. A step of 1 s makes any calibration end at once.
  explicit FakeClock(double start = 1000.0, double step = 1.0) : now_(start), step_(step) {}

  float clock_seconds() override {
    const float reading = static_cast<float>(now_);
    now_ += step_;
    if (now_ >= 86400.0) now_ -= 86400.0;
    return reading;
  }

 private:
  double now_;
  double step_;
};

/// A clock that gives the readings of a list, then repeats the last one.
class ListClock final : public Clock {
 public:
  explicit ListClock(std::vector<float> readings) : readings_(std::move(readings)) {}
  float clock_seconds() override {
    const float r = readings_[next_ < readings_.size() ? next_ : readings_.size() - 1];
    ++next_;
    return r;
  }
  std::size_t readings_taken() const { return next_; }

 private:
  std::vector<float> readings_;
  std::size_t next_ = 0;
};

/// A monotonic clock that moves by `step_ns` at every reading.
class SteppingMonotonicClock final : public MonotonicClock {
 public:
  /// A step of 0 stands still.
  explicit SteppingMonotonicClock(std::int64_t step_ns = 1'000'000) : step_ns_(step_ns) {}
  std::int64_t now_ns() override {
    ++readings_;
    now_ += step_ns_;
    return now_;
  }
  int readings() const { return readings_; }

 private:
  std::int64_t step_ns_;
  std::int64_t now_ = 0;
  int readings_ = 0;
};

}  // namespace lpt::testing

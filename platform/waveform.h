#pragma once
// What the link drives in one exchange (or one lone pulse), decided before
// it is driven: the data-register values in order, how long each is held,
// and after which holds the status lines are sampled.
//
// The link plays a waveform itself, pin by pin, on adapters that set and
// sample single pins; an adapter that must take an exchange in one transfer
// gets it whole (Port::play).

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/precondition.h"

namespace lpt {

struct Waveform {
  struct Step {
    /// Driven on the data lines from this step on.
    std::uint8_t data = 0;
    /// Delay units the value is held before the next step.
    std::uint8_t hold_units = 0;
    /// The status lines are sampled at the end of the hold, before the
    /// next step's value is driven.
    bool sample = false;
  };
  /// An exchange: three steps for each of its eight bits.
  static constexpr std::size_t kMaxSteps = 24;
  static constexpr std::size_t kMaxSamples = 8;

  /// Adds a step. At most kMaxSteps steps, kMaxSamples of them sampled: one
  /// more is a caller's bug and aborts the program (in every build type).
  void add(std::uint8_t data, std::uint8_t hold_units, bool sample = false) {
    require(size < kMaxSteps, "a waveform holds at most 24 steps");
    require(!sample || sampled < kMaxSamples, "a waveform samples at most 8 times");
    steps[size++] = Step{data, hold_units, sample};
    sampled += sample ? 1 : 0;
  }
  const Step* begin() const { return steps.data(); }
  const Step* end() const { return steps.data() + size; }

  /// Sampling points.
  std::size_t samples() const { return sampled; }
  /// Delay units held in all.
  std::int64_t units() const {
    std::int64_t count = 0;
    for (const Step& step : *this) count += step.hold_units;
    return count;
  }

  std::array<Step, kMaxSteps> steps{};
  std::size_t size = 0;
  /// Steps with `sample` set, counted by add().
  std::size_t sampled = 0;
};

}  // namespace lpt

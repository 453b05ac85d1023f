#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/waveform.h"

namespace lpt {
namespace {

Waveform filled(std::size_t steps, std::size_t sampled) {
  Waveform waveform;
  for (std::size_t i = 0; i < steps; ++i) {
    waveform.add(static_cast<std::uint8_t>(i), 1, i < sampled);
  }
  return waveform;
}

TEST(Waveform, HoldsAWholeExchangeAsGiven) {
  const Waveform waveform = filled(Waveform::kMaxSteps, Waveform::kMaxSamples);
  ASSERT_EQ(waveform.size, Waveform::kMaxSteps);
  EXPECT_EQ(waveform.samples(), Waveform::kMaxSamples);
  EXPECT_EQ(waveform.units(), 24);
  EXPECT_EQ(waveform.steps.back().data, 23);
}

// A step or a sample past the end used to be dropped without a word, so a
// longer pattern was played cut short; now the caller's bug stops the run.
TEST(WaveformDeathTest, OneStepOrSampleTooManyAbortsSayingWhich) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Case {
    std::size_t steps;
    std::size_t sampled;
    const char* says;
  };
  for (const Case& c :
       {Case{Waveform::kMaxSteps + 1, 0, "at most 24 steps"},
        Case{Waveform::kMaxSamples + 1, Waveform::kMaxSamples + 1, "samples at most 8 times"}}) {
    SCOPED_TRACE(c.says);
    EXPECT_DEATH((void)filled(c.steps, c.sampled), c.says);
  }
}

}  // namespace
}  // namespace lpt

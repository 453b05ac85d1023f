#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fakes/rig.h"
#include "fakes/simulated_cable.h"
#include "link/bring_up.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using testing::Rig;
using testing::SimulatedCable;

// An adapter whose device lives in simulated time is told of every wait of
// the link instead of the link busy-waiting it; every other adapter keeps
// the busy waits, unit for unit.

struct Upload {
  Upload(bool plays, bool simulated_time, const SimOptions& options)
      : cable(options), rig(cable.port, "F.BIN") {
    cable.port.plays = plays;
    cable.port.simulated_time = simulated_time;
    // About 400 polls in the calibration window: an attempt pause of
    // several units.
    rig.clock = testing::FakeClock(1000.0, 0.0005);
    std::vector<std::uint8_t> bytes(600, 0x5A);
    rig.files.add("F.BIN", bytes);
  }
  ExitStatus go() {
    return rig.run([&] { run_upload(rig.run_context); });
  }
  SimulatedCable cable;
  Rig rig;
};

TEST(SimulatedTime, EveryWaitOfTheLinkIsToldToTheAdapterInUnits) {
  SimOptions linking_at_third;
  linking_at_third.phase = 5;
  Upload run(/*plays=*/true, /*simulated_time=*/true, linking_at_third);
  ASSERT_EQ(run.go(), ExitStatus::Completed);

  const std::int64_t pause = attempt_pause_units(run.rig.delay.ips_count());
  ASSERT_GT(pause, 1);
  // Three attempt pauses, the wait before the file, the pauses after
  // exchanges 255 and 511.
  EXPECT_EQ(run.cable.port.passed_units,
            (std::vector<std::int64_t>{pause, pause, pause, 60001, 301, 301}));
  // Only the unit's timing before the first exchange spends real units.
  EXPECT_EQ(run.rig.delay.units_spent(), 16u);
  std::vector<std::uint8_t> expected(600, 0x5A);
  expected.push_back(0);
  EXPECT_EQ(run.cable.received(), expected);
}

TEST(SimulatedTime, AdaptersInRealTimeKeepTheBusyWaits) {
  for (const bool plays : {false, true}) {
    SimOptions linking_at_first;
    Upload run(plays, /*simulated_time=*/false, linking_at_first);
    ASSERT_EQ(run.go(), ExitStatus::Completed) << "plays " << plays;
    EXPECT_TRUE(run.cable.port.passed_units.empty()) << "plays " << plays;
    // Pin by pin: the bring-up's 30 units and 27 an exchange; whole
    // waveforms: the 16 timed before the first instead.
    const std::uint64_t link_units = plays ? 16u : 30u + 601u * 27u;
    EXPECT_EQ(run.rig.delay.units_spent(), link_units + 60001u + 2u * 301u) << "plays " << plays;
  }
}

TEST(SimulatedTime, AttemptPauseIsItsStepsOverTheStepsOfAUnit) {
  struct Case {
    std::int32_t ips_count;
    std::int64_t units;
  };
  const Case cases[] = {
      {0, 1},           // one step of a one-step unit
      {1499, 2999},     // units of one step
      {1500, 1501},     // units of two steps: 3001 / 2 rounded
      {3742683, 2999},  // the development machine: 7485367 steps, 2496 a unit
      {1 << 30, 0},     // 2 x ips_count wraps negative: the loop takes no step
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attempt_pause_units(c.ips_count), c.units) << c.ips_count;
  }
}

}  // namespace
}  // namespace lpt

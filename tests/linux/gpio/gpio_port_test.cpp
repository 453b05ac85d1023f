// The GPIO port over faked calls: the two requests it makes, one ioctl per
// write and per read, the lines lowered before they are given back, and
// the signals' paths (the last resort, Ctrl+Z and fg).

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "fakes/fake_gpio_calls.h"
#include "fakes/status_check.h"
#include "fakes/stopped_child.h"
#include "platform/linux/gpio/gpio_port.h"
#include "platform/linux/signals/emergency.h"

namespace lpt {
namespace {

using testing::FakeGpioCalls;
using Log = std::vector<std::string>;

// Runs the port against a shared state that logs the kernel calls as text, counts open descriptors
// and returns the errnos planted in `fail`. A test makes the port, opens it, usually clears the
// log and then compares what follows as a whole, so an extra, missing or reordered call shows. In
// an entry such as "set 2 of 3" the first number holds the values and the second the mask, with
// OUT as bit 0 and CLOCK as bit 1. The stop tests pass two functions, one run before the stop and
// one after continuing.
struct GpioPortFixture : ::testing::Test {
  GpioPortFixture() { calls.chips["/dev/gpiochip0"] = testing::test_chip(); }

  std::unique_ptr<Port> make(const std::string& setting = "lptsend-test:OUT,CLOCK,IN") {
    Result<GpioOptions> options = parse_gpio_options(setting);
    EXPECT_TRUE(options.ok()) << options.error().message;
    return make_gpio_port_on(options.value(), "gpio:" + setting,
                             std::make_unique<FakeGpioCalls>(calls));
  }
  /// Opens `port` and clears the log of the opening.
  void open(Port& port) {
    // In a helper, ASSERT returns only from the helper. The calling test goes on after a failed
    // open, already marked as failed.
    ASSERT_TRUE(succeeded(port.open()));
    calls.log.clear();
  }

  // Ports are locals of the tests and so are destroyed before this member, which their closing
  // calls still write to.
  FakeGpioCalls::State calls;
};

TEST_F(GpioPortFixture, TakesOutAndClockInOneOutputRequestStartingLowAndInAsAnInput) {
  auto port = make();
  EXPECT_EQ(port->describe(), "gpio:lptsend-test:OUT,CLOCK,IN");
  EXPECT_TRUE(calls.log.empty()) << "nothing is opened before open()";

  ASSERT_TRUE(succeeded(port->open()));
  Log expected = {"chip_paths", "open /dev/gpiochip0", "chip_info"};
  for (int line = 0; line < 8; ++line) expected.push_back("line_info " + std::to_string(line));
  expected.insert(expected.end(), {"request outputs 0,1", "request input 2"});
  EXPECT_EQ(calls.log, expected);
  ASSERT_EQ(calls.requests.size(), 2u);
  const GpioLineRequest& outputs = calls.requests[0];
  EXPECT_TRUE(outputs.output);
  EXPECT_EQ(outputs.count, 2u);
  EXPECT_EQ(outputs.initial_values, 0u) << "both lines start low, as a write of 0 leaves them";
  EXPECT_EQ(outputs.active_low, 0u);
  const GpioLineRequest& input = calls.requests[1];
  EXPECT_FALSE(input.output);
  EXPECT_EQ(input.count, 1u);
  EXPECT_EQ(input.bias, GpioBias::AsIs);
  // One descriptor for the chip and one for each of the two requests.
  EXPECT_EQ(calls.open_fds, 3);
}

TEST_F(GpioPortFixture, ActiveLowLinesAndTheBiasGoIntoTheirRequests) {
  // The masks count lines within their own request, not offsets on the chip. With OUT as bit 0 and
  // CLOCK as bit 1, "!OUT,!CLOCK" gives 3 and "!CLOCK" alone gives 2; IN is alone in its request,
  // so its mark gives 1.
  struct Case {
    const char* setting;
    std::uint64_t outputs_active_low;
    std::uint64_t input_active_low;
    GpioBias bias;
  };
  const Case cases[] = {
      {"lptsend-test:!OUT,!CLOCK,!IN,bias=pull-up", 3, 1, GpioBias::PullUp},
      {"lptsend-test:OUT,!CLOCK,IN,bias=pull-down", 2, 0, GpioBias::PullDown},
      {"lptsend-test:!0,1,2,bias=disable", 1, 0, GpioBias::Disabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The state is shared by the cases, so the requests of the previous one must go before exactly
    // two can be expected.
    calls.requests.clear();
    auto port = make(c.setting);
    ASSERT_TRUE(succeeded(port->open()));
    ASSERT_EQ(calls.requests.size(), 2u);
    EXPECT_EQ(calls.requests[0].active_low, c.outputs_active_low);
    EXPECT_EQ(calls.requests[0].initial_values, 0u) << "logical 0: what a write of 0 drives";
    EXPECT_EQ(calls.requests[1].active_low, c.input_active_low);
    EXPECT_EQ(calls.requests[1].bias, c.bias);
  }
}

TEST_F(GpioPortFixture, LinesNamedByOffsetOrNameReachTheirOffsets) {
  // Offsets and names may be mixed, and the request keeps the order of the roles: 7,3 and not 3,7,
  // since bit 0 has to stay OUT.
  auto port = make("/dev/gpiochip0:SPARE7,3,SPARE4");
  ASSERT_TRUE(succeeded(port->open()));
  EXPECT_EQ(calls.log.back(), "request input 4");
  EXPECT_EQ(calls.log[calls.log.size() - 2], "request outputs 7,3");
}

TEST_F(GpioPortFixture, EachWriteIsOneSetOfBothLinesAndEachReadOneGet) {
  auto port = make();
  open(*port);
  ASSERT_TRUE(succeeded(port->write_data(3)));
  ASSERT_TRUE(succeeded(port->write_data(0xFE)));  // bits 2 to 7 have no line
  ASSERT_TRUE(succeeded(port->write_data(8)));
  calls.input = 1;
  Result<std::uint8_t> high = port->read_status();
  calls.input = 0;
  Result<std::uint8_t> low = port->read_status();
  ASSERT_TRUE(high.ok() && low.ok());
  EXPECT_EQ(high.value(), pins::kDataIn) << "IN is status bit 5, and nothing else is set";
  EXPECT_EQ(low.value(), 0);
  // Only the two low bits reach the lines: 3 sets both, 0xFE & 3 is 2 and raises CLOCK alone, and
  // 8 & 3 is 0. The mask stays 3, so both lines change in one call.
  EXPECT_EQ(calls.log, (Log{"set 3 of 3 on outputs", "set 2 of 3 on outputs",
                            "set 0 of 3 on outputs", "get 1 on input", "get 1 on input"}));
}

TEST_F(GpioPortFixture, ReleaseLowersTheOutputsFirstThenGivesEverythingBackOnce) {
  // `lowered` depends on the last byte written: {3, 0} ends at 0 and needs no further set. {8}
  // does get one although bit 3 has no line, so the whole byte counts and not just the two line
  // bits.
  struct Case {
    std::vector<std::uint8_t> writes;
    bool lowered;
  };
  const Case cases[] = {{{}, false}, {{0}, false}, {{3, 0}, false},
                        {{1}, true}, {{2}, true},  {{8}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    auto port = make();
    open(*port);
    for (std::uint8_t value : c.writes) ASSERT_TRUE(succeeded(port->write_data(value)));
    calls.log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    Log expected = {"close outputs", "close input", "close /dev/gpiochip0"};
    // The lowering has to come before "close outputs", because a closed request can no longer set
    // its lines.
    if (c.lowered) expected.insert(expected.begin(), "set 0 of 3 on outputs");
    EXPECT_EQ(calls.log, expected);
    EXPECT_EQ(calls.open_fds, 0);
    calls.log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    // Destroying a released port must not close anything a second time, so the log is checked only
    // after the reset.
    port.reset();
    EXPECT_TRUE(calls.log.empty()) << "released at most once";
  }
}

TEST_F(GpioPortFixture, NothingIsCalledBeforeOpenOrAfterRelease) {
  auto port = make();
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_FALSE(succeeded(port->write_data(0)));
  EXPECT_FALSE(port->read_status().ok());
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(GpioPortFixture, FailuresDuringTheRunAreDeviceErrorsNamingTheLines) {
  auto port = make();
  open(*port);
  // Planted after the open, so that the requests succeed and only the accesses of the run fail.
  calls.fail["set"] = EIO;
  calls.fail["get"] = ENODEV;
  expect_device_errors_during_the_run(
      *port, "setting OUT and CLOCK (lines 0, 1) of /dev/gpiochip0: Input/output error",
      "reading IN (line 2) of /dev/gpiochip0: No such device");
}

TEST_F(GpioPortFixture, ASignalsLastResortLowersTheLinesAndGivesTheRequestsBack) {
  auto port = make();
  open(*port);
  ASSERT_TRUE(succeeded(port->write_data(3)));
  calls.log.clear();
  run_emergency_actions();
  // The last resort gives back the two line requests but leaves the chip's descriptor open;
  // release() closes that one further down.
  EXPECT_EQ(calls.log, (Log{"set 0 of 3 on outputs", "close outputs", "close input"}));
  EXPECT_FALSE(succeeded(port->write_data(0))) << "the lines are given back";

  calls.log.clear();
  // A second signal finds nothing left to do, so the only entry that follows comes from release().
  run_emergency_actions();
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(calls.log, (Log{"close /dev/gpiochip0"})) << "given back once";
  EXPECT_EQ(calls.open_fds, 0);
}

TEST_F(GpioPortFixture, AStoppedRunGivesTheLinesBackAndRequestsThemAgainOnContinuing) {
  // The link stops only with the clock low (data out may be high).
  std::unique_ptr<Port> port;
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        // Assigned to the variable outside, so that the port stays open across the stop and the
        // second function can go on using it.
        port = make();
        const bool ok = port->open().ok() && port->write_data(1).ok();
        // Cleared after the write of 1, so the log compared later begins with what the stop itself
        // does.
        calls.log.clear();
        return ok;
      },
      [&] {
        const bool ok = port->write_data(3).ok() && port->read_status().ok();
        // The first three entries belong to the stop and the next three to continuing, where "set
        // 1 of 3" restores the byte written before it. The last two are this function's own write
        // and read.
        return ok &&
               calls.log == Log{"set 0 of 3 on outputs", "close outputs",   "close input",
                                "request outputs 0,1",   "request input 2", "set 1 of 3 on outputs",
                                "set 3 of 3 on outputs", "get 1 on input"};
      }))
      << "lines low and given back at the stop, requested again on continuing with the "
         "outputs as they were";
}

TEST_F(GpioPortFixture, ALineTakenWhileStoppedFailsEveryLaterAccess) {
  std::unique_ptr<Port> port;
  const std::string refused =
      "requesting the lines of gpio:lptsend-test:OUT,CLOCK,IN again after the run was stopped: "
      "refused (another program may have taken one of them meanwhile)";
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        port = make();
        const bool ok = port->open().ok() && port->write_data(1).ok();
        // The open has already made its input request, so this errno first strikes when the lines
        // are requested again.
        calls.fail["request input"] = EBUSY;  // another program took IN meanwhile
        calls.log.clear();
        return ok;
      },
      [&] {
        const Status write = port->write_data(1);
        const Result<std::uint8_t> read = port->read_status();
        // Write and read must both repeat the refusal met on continuing, with the same message,
        // since neither has lines to work on any more.
        const bool refused_twice =
            !write.ok() && write.error().code == ErrorCode::DeviceUnavailable &&
            write.error().message == refused && !read.ok() && read.error().message == refused;
        const bool released = port->release().ok();
        // The outputs were granted again before IN was refused, hence the second "close outputs".
        // The write and read leave no entry, and release() has only the chip to close.
        return refused_twice && released &&
               calls.log == Log{"set 0 of 3 on outputs", "close outputs",   "close input",
                                "request outputs 0,1",   "request input 2", "close outputs",
                                "close /dev/gpiochip0"} &&
               calls.open_fds == 0;
      }))
      << "the outputs taken back are let go again, and no access reaches the kernel";
}

TEST_F(GpioPortFixture, AChipGoneWhileStoppedIsToldAsGoneNotAsTaken) {
  const std::string what =
      "requesting the lines of gpio:lptsend-test:OUT,CLOCK,IN again after the run was stopped: ";
  // The errno of the new request decides the report: ENODEV means the chip is gone and gives
  // DeviceUnavailable, while EIO is a DeviceIoError with the plain system text. Neither may
  // suggest that another program took a line, as EBUSY does in the test above.
  const struct {
    int errno_value;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {ENODEV, ErrorCode::DeviceUnavailable,
       what + "No such device (the chip is gone: it was removed or unplugged meanwhile)"},
      {EIO, ErrorCode::DeviceIoError, what + "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errno_value);
    std::unique_ptr<Port> port;
    EXPECT_TRUE(testing::passes_across_stop_and_continue(
        [&] {
          port = make();
          const bool ok = port->open().ok() && port->write_data(1).ok();
          // The outputs are requested first, so this failure comes before any line has been taken
          // back.
          calls.fail["request outputs"] = c.errno_value;
          return ok;
        },
        [&] {
          const Status write = port->write_data(3);
          (void)port->release();
          return !write.ok() && write.error().code == c.code && write.error().message == c.message;
        }));
  }
}

}  // namespace
}  // namespace lpt

// The requests the GPIO adapter gives the kernel, as the kernel reads them:
// for each line, the flags that apply to it (a flags attribute whose mask
// holds the line replaces the common flags) and the output value it starts
// with, for every mix of active-low lines and bias.

#include "platform/linux/gpio/gpio_kernel_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_gpio_calls.h"
#include "fakes/status_check.h"
#include "platform/linux/gpio/gpio_port.h"

namespace lpt {
namespace {

using testing::FakeGpioCalls;

constexpr std::uint64_t kIn = GPIO_V2_LINE_FLAG_INPUT;
constexpr std::uint64_t kOut = GPIO_V2_LINE_FLAG_OUTPUT;
constexpr std::uint64_t kLow = GPIO_V2_LINE_FLAG_ACTIVE_LOW;
constexpr std::uint64_t kPullUp = GPIO_V2_LINE_FLAG_BIAS_PULL_UP;
constexpr std::uint64_t kPullDown = GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN;
constexpr std::uint64_t kNoBias = GPIO_V2_LINE_FLAG_BIAS_DISABLED;

/// One line as the kernel configures it.
struct KernelLine {
  unsigned offset;
  std::uint64_t flags;
  int value;  // -1: no output value given
  bool operator==(const KernelLine&) const = default;
};

void PrintTo(const KernelLine& line, std::ostream* out) {
  *out << "{line " << line.offset << ", flags 0x" << std::hex << line.flags << std::dec
       << ", value " << line.value << "}";
}

/// The lines of `request` as the kernel's line request code reads its
/// configuration: the first flags attribute that holds a line gives its
/// flags, else the common flags do.
std::vector<KernelLine> as_the_kernel_reads(const gpio_v2_line_request& request) {
  std::vector<KernelLine> lines;
  for (unsigned i = 0; i < request.num_lines; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    KernelLine line{request.offsets[i], request.config.flags, -1};
    bool flags_given = false;
    for (unsigned a = 0; a < request.config.num_attrs; ++a) {
      const gpio_v2_line_config_attribute& attribute = request.config.attrs[a];
      if ((attribute.mask & bit) == 0) continue;
      if (attribute.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && !flags_given) {
        line.flags = attribute.attr.flags;
        flags_given = true;
      } else if (attribute.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && line.value < 0) {
        line.value = (attribute.attr.values & bit) != 0 ? 1 : 0;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(GpioKernelRequest, EachLineGetsItsDirectionActiveLowAndBiasInEveryMix) {
  struct Case {
    const char* setting;
    std::vector<KernelLine> outputs;  // OUT on line 0, CLOCK on line 1
    std::vector<KernelLine> input;    // IN on line 2
  };
  const Case cases[] = {
      {"lptsend-test:OUT,CLOCK,IN", {{0, kOut, 0}, {1, kOut, 0}}, {{2, kIn, -1}}},
      {"lptsend-test:!OUT,CLOCK,IN,bias=pull-up",
       {{0, kOut | kLow, 0}, {1, kOut, 0}},
       {{2, kIn | kPullUp, -1}}},
      {"lptsend-test:OUT,!CLOCK,IN,bias=pull-down",
       {{0, kOut, 0}, {1, kOut | kLow, 0}},
       {{2, kIn | kPullDown, -1}}},
      {"lptsend-test:OUT,CLOCK,!IN,bias=pull-up",
       {{0, kOut, 0}, {1, kOut, 0}},
       {{2, kIn | kPullUp | kLow, -1}}},
      {"lptsend-test:!OUT,!CLOCK,IN,bias=disable",
       {{0, kOut | kLow, 0}, {1, kOut | kLow, 0}},
       {{2, kIn | kNoBias, -1}}},
      {"lptsend-test:!OUT,CLOCK,!IN,bias=pull-down",
       {{0, kOut | kLow, 0}, {1, kOut, 0}},
       {{2, kIn | kPullDown | kLow, -1}}},
      {"lptsend-test:!OUT,!CLOCK,!IN",
       {{0, kOut | kLow, 0}, {1, kOut | kLow, 0}},
       {{2, kIn | kLow, -1}}},
      // Lines in another order on the chip: the flags follow the roles.
      {"lptsend-test:SPARE4,!SPARE3,SPARE6,bias=pull-up",
       {{4, kOut, 0}, {3, kOut | kLow, 0}},
       {{6, kIn | kPullUp, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    FakeGpioCalls::State calls;
    calls.chips["/dev/gpiochip0"] = testing::test_chip();
    Result<GpioOptions> options = parse_gpio_options(c.setting);
    ASSERT_TRUE(options.ok()) << options.error().message;
    auto port = make_gpio_port_on(options.value(), std::string("gpio:") + c.setting,
                                  std::make_unique<FakeGpioCalls>(calls));
    ASSERT_TRUE(succeeded(port->open()));
    ASSERT_EQ(calls.requests.size(), 2u);
    const gpio_v2_line_request outputs = kernel_line_request(calls.requests[0]);
    const gpio_v2_line_request input = kernel_line_request(calls.requests[1]);
    EXPECT_EQ(as_the_kernel_reads(outputs), c.outputs);
    EXPECT_EQ(as_the_kernel_reads(input), c.input);
    EXPECT_STREQ(outputs.consumer, "lptsend");
    EXPECT_STREQ(input.consumer, "lptsend");
    EXPECT_EQ(outputs.fd, 0);
    EXPECT_EQ(outputs.event_buffer_size, 0u);
  }
}

}  // namespace
}  // namespace lpt

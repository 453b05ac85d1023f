// The GPIO setting as LPTSEND_PORT gives it: what is accepted and how it is
// read, and every malformed setting refused with what is wrong and the form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/gpio/gpio_options.h"
#include "program/port_setting.h"

namespace lpt {
namespace {

// Feeds setting texts to parse_gpio_options and checks either the parsed chip, lines and bias or
// the refusal. Accepted texts are listed with their parsed parts, refused ones with a fragment of
// their message, both without the "gpio:" prefix. The last test goes through parse_port_setting
// instead, where that prefix picks the adapter. Only text is examined, so a chip such as "c" need
// not exist.
struct Accepted {
  const char* text;  // after "gpio:"
  const char* chip;
  std::vector<const char*> lines;  // as written, "!" included
  GpioBias bias;
};

TEST(GpioOptions, ReadsTheChipTheThreeLinesTheirActiveLowMarksAndTheBias) {
  const std::vector<Accepted> cases = {
      {"gpiochip0:17,27,22", "gpiochip0", {"17", "27", "22"}, GpioBias::AsIs},
      {"/dev/gpiochip1:GPIO17,GPIO27,!GPIO22,bias=pull-up",
       "/dev/gpiochip1",
       {"GPIO17", "GPIO27", "!GPIO22"},
       GpioBias::PullUp},
      {"pinctrl-bcm2711:!17,!27,22,bias=disable",
       "pinctrl-bcm2711",
       {"!17", "!27", "22"},
       GpioBias::Disabled},
      {"0:OUT,CLOCK,IN,bias=pull-down", "0", {"OUT", "CLOCK", "IN"}, GpioBias::PullDown},
      // An ACPI chip's label holds a colon: the lines follow the last one.
      {"INT34C5:00:1,2,3", "INT34C5:00", {"1", "2", "3"}, GpioBias::AsIs},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    Result<GpioOptions> parsed = parse_gpio_options(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const GpioOptions& options = parsed.value();
    EXPECT_EQ(options.chip, c.chip);
    // text() gives back the mark together with the name, so "!GPIO22" is compared with its "!".
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(options.lines[i].text(), c.lines[i]);
    EXPECT_EQ(options.bias, c.bias);
  }
  // One setting with both kinds of line: "17" is all digits and counts as an offset, while
  // "!GPIO27" is split into the active-low mark and the name GPIO27.
  Result<GpioOptions> marked = parse_gpio_options("c:17,!GPIO27,2");
  ASSERT_TRUE(marked.ok());
  EXPECT_FALSE(marked.value().line(GpioRole::Out).active_low);
  EXPECT_TRUE(marked.value().line(GpioRole::Clock).active_low);
  EXPECT_EQ(marked.value().line(GpioRole::Clock).name, "GPIO27");
  EXPECT_TRUE(marked.value().line(GpioRole::Out).is_offset());
  EXPECT_FALSE(marked.value().line(GpioRole::Clock).is_offset());
}

TEST(GpioOptions, AMalformedSettingIsRefusedWithWhatIsWrongAndTheAcceptedForm) {
  // Duplicates are found by meaning and not by spelling: 17 and 017 are the same offset, and
  // GPIO17 and !GPIO17 are the same line despite the mark. A trailing comma is reported as an
  // empty item, not as a fourth line.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "the chip and the lines are missing"},
      {"gpiochip0", "the chip and the lines are missing"},
      {":1,2,3", "the chip is missing"},
      {"gpiochip0:1,2", "three lines are needed, OUT, CLOCK and IN, and 2 are given"},
      {"gpiochip0:1", "and 1 is given"},
      {"gpiochip0:1,2,3,4", "more than three lines ('4' would be a fourth)"},
      {"gpiochip0:1,2,3,", "an empty item after the three lines"},
      {"gpiochip0:,2,3", "the OUT line is empty"},
      {"gpiochip0:1,!,3", "the CLOCK line is empty"},
      {"gpiochip0:17,27,17", "line 17 is named twice (OUT and IN)"},
      {"gpiochip0:17,017,3", "line 017 is named twice (OUT and CLOCK)"},
      {"gpiochip0:GPIO17,!GPIO17,3", "line GPIO17 is named twice (OUT and CLOCK)"},
      {"gpiochip0:1,2,3,speed=fast", "unknown option 'speed' (known: bias)"},
      {"gpiochip0:1,2,3,bias=up", "bias=up is not pull-up, pull-down or disable"},
      {"gpiochip0:1,2,3,bias=pull-up,bias=disable", "bias is given twice"},
      {"gpiochip0:99999999999,2,3", "line offset 99999999999 is too large"},
  };
  for (auto [text, says] : cases) {
    SCOPED_TRACE(text);
    Result<GpioOptions> parsed = parse_gpio_options(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, ErrorCode::BadFileName);
    const std::string& message = parsed.error().message;
    // The setting is quoted in full ahead of the reason. For the empty text the message therefore
    // starts with "LPTSEND_PORT=gpio:: ", one colon from the prefix and one from the separator.
    EXPECT_TRUE(message.starts_with("LPTSEND_PORT=gpio:" + std::string(text) + ": ")) << message;
    EXPECT_NE(message.find(says), std::string::npos) << message;
    EXPECT_NE(message.find("; write gpio:CHIP:OUT,CLOCK,IN[,bias=pull-up|pull-down|disable]"),
              std::string::npos)
        << message;
  }
}

TEST(GpioOptions, LptsendPortChoosesTheGpioAdapterByItsPrefix) {
  Result<PortSetting> gpio = parse_port_setting("gpio:gpiochip0:17,27,!22", "t.vcd");
  ASSERT_TRUE(gpio.ok()) << gpio.error().message;
  // The options come back as a pointer, checked here because the next line dereferences it.
  ASSERT_NE(gpio.value().options_as<GpioOptions>(), nullptr);
  const GpioOptions& options = *gpio.value().options_as<GpioOptions>();
  EXPECT_EQ(options.chip, "gpiochip0");
  EXPECT_TRUE(options.line(GpioRole::In).active_low);
  EXPECT_FALSE(gpio.value().opens_with_privilege());

  // A bare chip name is not taken for a GPIO setting: without "gpio:" the text is unknown, even
  // though it would be a valid chip after the prefix.
  Result<PortSetting> unknown = parse_port_setting("gpiochip0", nullptr);
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.error().message.find("gpio:CHIP:OUT,CLOCK,IN"), std::string::npos)
      << "the list of accepted settings names the GPIO form";
}

}  // namespace
}  // namespace lpt

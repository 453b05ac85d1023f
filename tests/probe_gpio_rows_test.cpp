// The cable check's rows over GPIO and FTDI: the chip's lines as the
// setting names them in place of DB-25 pins, an active-low (inverted)
// line's level shown as the inverse of its bit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/ftdi/ftdi_wiring.h"
#include "platform/linux/gpio/gpio_wiring.h"
#include "program/probe_screen.h"

namespace lpt {
namespace {

ProbeWiring wiring_of(const char* setting) {
  Result<GpioOptions> options = parse_gpio_options(setting);
  EXPECT_TRUE(options.ok()) << options.error().message;
  return gpio_wiring(options.value());
}

TEST(ProbeGpioRows, NameTheLinesTheirBitsAndTheirLevels) {
  const ProbeWiring wiring = wiring_of("gpiochip0:GPIO17,GPIO27,!GPIO22");
  EXPECT_EQ(probe_input_rows(0x20, wiring),
            (std::vector<std::string>{
                "Input, status register 0x20:",
                "  line GPIO22  data in   status bit 5 = 1   low   active-low",
            }));
  EXPECT_EQ(probe_output_rows(0x01, wiring), (std::vector<std::string>{
                                                 "Outputs, data register 0x01:",
                                                 "  line GPIO17  data out  data bit 0 = 1   high",
                                                 "  line GPIO27  clock     data bit 1 = 0   low",
                                             }));
  EXPECT_EQ(probe_key_rows(wiring)[0],
            "Keys: 2 = data out high/low, 3 = clock high/low, 0 = both low, ESC = quit");
}

TEST(ProbeGpioRows, OffsetsAndLongNamesStayWithinTheRow) {
  const ProbeWiring offsets = wiring_of("0:17,!27,22");
  EXPECT_EQ(probe_output_rows(0x03, offsets)[2],
            "  line 27  clock     data bit 1 = 1   low   active-low");
  const ProbeWiring long_names = wiring_of(
      "c:A_VERY_LONG_LINE_NAME_OF_31_CHR,!ANOTHER_VERY_LONG_NAME_OF_31_CH,!IN_NAME_"
      "OF_THIRTY_ONE_CHARACTERS");
  for (const auto& rows : {probe_input_rows(0xFF, long_names), probe_output_rows(0xFF, long_names),
                           probe_key_rows(long_names)}) {
    for (const std::string& row : rows) EXPECT_LT(row.size(), 80u) << row;
  }
}

TEST(ProbeFtdiRows, NameTheChipsBitsOnThePortsBus) {
  struct Case {
    const char* options;
    std::vector<std::string> inputs, outputs;
  } cases[] = {
      {"",
       {"Input, status register 0x20:", "  bit 2 (ADBUS2/RTS#)  data in   status bit 5 = 1   high"},
       {"Outputs, data register 0x01:", "  bit 0 (ADBUS0/TXD)   data out  data bit 0 = 1   high",
        "  bit 1 (ADBUS1/RXD)   clock     data bit 1 = 0   low"}},
      {"type=2232H,port=B,in=~3",
       {"Input, status register 0x20:",
        "  bit 3 (BDBUS3)  data in   status bit 5 = 1   low   inverted (~)"},
       {"Outputs, data register 0x01:", "  bit 0 (BDBUS0)  data out  data bit 0 = 1   high",
        "  bit 1 (BDBUS1)  clock     data bit 1 = 0   low"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Result<FtdiOptions> options = parse_ftdi_options(c.options);
    ASSERT_TRUE(options.ok()) << options.error().message;
    const ProbeWiring wiring = ftdi_wiring(options.value());
    EXPECT_EQ(probe_input_rows(0x20, wiring), c.inputs);
    EXPECT_EQ(probe_output_rows(0x01, wiring), c.outputs);
    EXPECT_EQ(probe_key_rows(wiring).back(),
              "      L = loopback check: wire OUT (data out) to IN (data in) first");
  }
}

}  // namespace
}  // namespace lpt

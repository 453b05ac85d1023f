// LPTSEND_PORT=ftdi:OPTIONS: what each option chooses, and every setting
// that is refused, with the option it names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/ftdi/ftdi_options.h"
#include "program/port_setting.h"

namespace lpt {
namespace {

// Takes the options alone, without the "ftdi:" prefix, for text that should parse. A failure is
// recorded without stopping the test, and default options come back, so the caller's comparisons
// still run on a valid object.
FtdiOptions parsed(const std::string& text) {
  Result<FtdiOptions> options = parse_ftdi_options(text);
  // The streamed part is evaluated only when the expectation fails, so error() is never asked of a
  // successful result.
  EXPECT_TRUE(options.ok()) << text << ": " << options.error().message;
  return options.ok() ? options.value() : FtdiOptions{};
}

// Goes through parse_port_setting rather than parsed(), so the prefix handling is covered along
// with the defaults.
TEST(FtdiOptions, PlainFtdiLooksForTheUsualChipsOnPortAWithOutClockInOnBitsZeroToTwo) {
  Result<PortSetting> setting = parse_port_setting("ftdi", nullptr);
  ASSERT_TRUE(setting.ok());
  // Fatal, because the next line dereferences this pointer.
  ASSERT_NE(setting.value().options_as<FtdiOptions>(), nullptr);
  const FtdiOptions& options = *setting.value().options_as<FtdiOptions>();
  // Vector equality makes the order part of the check as well as the set of ids.
  EXPECT_EQ(
      options.ids,
      (std::vector<UsbId>{{0x0403, 0x6014}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6001}}));
  EXPECT_EQ(options.serial, "");
  EXPECT_EQ(options.interface_index, 0);
  // Empty, as four different chips are looked for and they do not share one number of ports.
  EXPECT_FALSE(options.interfaces);
  EXPECT_EQ(options.out, (FtdiPin{0, false}));
  EXPECT_EQ(options.clock, (FtdiPin{1, false}));
  EXPECT_EQ(options.in, (FtdiPin{2, false}));
  EXPECT_EQ(options.window, 1u) << "one exchange at a time unless asked";
  EXPECT_EQ(setting.value().text, "ftdi");

  // The name must end there or be followed by a colon; a longer word that merely begins with
  // "ftdi" is refused.
  ASSERT_TRUE(parse_port_setting("ftdi:serial=FT1", nullptr).ok());
  EXPECT_FALSE(parse_port_setting("ftdix", nullptr).ok()) << "not an FTDI setting";
}

// Every row states all the fields, so an option that disturbed a neighbour's default would show.
// Type names and port letters are accepted in either case, and the letter becomes a zero-based
// index: "port=b" gives 1, "port=D" gives 3. With id= the port count stays unknown, so "port=C"
// passes there with index 2.
TEST(FtdiOptions, EachOptionChoosesWhatItNames) {
  struct Case {
    const char* text;
    std::vector<UsbId> ids;
    int interfaces;  // 0: not known from the setting
    int interface_index;
    std::string serial;
    FtdiPin out, clock, in;
  };
  const std::vector<Case> cases = {
      {"type=232H", {{0x0403, 0x6014}}, 1, 0, "", {0}, {1}, {2}},
      {"type=ft2232h,port=b", {{0x0403, 0x6010}}, 2, 1, "", {0}, {1}, {2}},
      {"type=4232H,port=D", {{0x0403, 0x6011}}, 4, 3, "", {0}, {1}, {2}},
      {"type=232R", {{0x0403, 0x6001}}, 1, 0, "", {0}, {1}, {2}},
      {"id=1234:ABCD", {{0x1234, 0xABCD}}, 0, 0, "", {0}, {1}, {2}},
      {"id=0x0403:0x6015,port=C", {{0x0403, 0x6015}}, 0, 2, "", {0}, {1}, {2}},
      {"serial=FT6ZXQ1Y",
       {{0x0403, 0x6014}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6001}},
       0,
       0,
       "FT6ZXQ1Y",
       {0},
       {1},
       {2}},
      {"out=3,clock=~5,in=~0",
       {{0x0403, 0x6014}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6001}},
       0,
       0,
       "",
       {3, false},
       {5, true},
       {0, true}},
      {"in=7,out=~1,clock=0,serial=A B",
       {{0x0403, 0x6014}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6001}},
       0,
       0,
       "A B",
       {1, true},
       {0, false},
       {7, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtdiOptions options = parsed(c.text);
    EXPECT_EQ(options.ids, c.ids);
    // value_or(0) turns the empty optional into the table's 0.
    EXPECT_EQ(options.interfaces.value_or(0), c.interfaces);
    EXPECT_EQ(options.interface_index, c.interface_index);
    EXPECT_EQ(options.serial, c.serial);
    EXPECT_EQ(options.out, c.out);
    EXPECT_EQ(options.clock, c.clock);
    EXPECT_EQ(options.in, c.in);
  }
}

// Covers both ends of the range, 1 and 256; their neighbours 0 and 257 are among the refusals
// below.
TEST(FtdiOptions, WindowTakesOneToTheExchangesBetweenTwoProgressPoints) {
  for (const std::size_t window : {1u, 2u, 64u, 255u, 256u}) {
    EXPECT_EQ(parsed("window=" + std::to_string(window)).window, window);
  }
  EXPECT_EQ(parsed("type=232H,window=32,in=3").window, 32u);
}

// The three-bits rule applies to the settings after defaults are filled in, so one option can
// break it alone: "out=1" meets the default clock on bit 1. Inversion does not make a bit
// different, so "out=~2" still collides with in on bit 2. The form of a number counts too:
// "window=0256" is refused although 256 is in range.
TEST(FtdiOptions, RefusalsNameTheSettingAndWhatIsWrong) {
  struct Case {
    const char* text;
    // A fragment the message must contain, not its full text.
    const char* says;
  };
  const std::vector<Case> cases = {
      {"bogus=1", "unknown option 'bogus'"},
      {"serial", "option 'serial' needs =VALUE"},
      {"serial=A,,port=A", "empty option"},
      {"port=A,", "empty option"},
      {"serial=A,serial=B", "option 'serial' given twice"},
      {"out=1,out=2", "option 'out' given twice"},
      {"type=232X", "bad value in option 'type=232X'"},
      {"id=0403", "bad value in option 'id=0403'"},
      {"id=0403:60140", "bad value in option 'id=0403:60140'"},
      {"id=04g3:6014", "bad value"},
      {"serial=", "bad value in option 'serial='"},
      {"port=E", "bad value in option 'port=E'"},
      {"port=AB", "bad value"},
      {"out=8", "bad value in option 'out=8'"},
      {"in=~", "bad value"},
      {"clock=~~1", "bad value"},
      {"out=-1", "bad value"},
      {"window=0", "bad value in option 'window=0'"},
      {"window=257", "bad value in option 'window=257'"},
      {"window=0256", "bad value"},
      {"window=16k", "bad value"},
      {"window=-1", "bad value"},
      {"window=", "bad value"},
      {"window=8,window=8", "option 'window' given twice"},
      {"out=1", "out, clock and in need three different bits"},
      {"in=0", "three different bits"},
      {"clock=2", "three different bits"},
      {"out=~2", "three different bits"},
      {"type=232H,id=0403:6014", "type= and id= both choose the chip"},
      {"type=232H,port=B", "port=B: the FT232H has port A only"},
      {"type=232R,port=D", "the FT232R has port A only"},
      {"type=2232H,port=C", "port=C: the FT2232H has ports A to B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<PortSetting> setting =
        parse_port_setting((std::string("ftdi:") + c.text).c_str(), nullptr);
    // Fatal, since the checks below read the error; an accepted setting therefore ends the whole
    // test, not just its row.
    ASSERT_FALSE(setting.ok());
    // The code is a general one, so the label is what tells the user that the port setting is at
    // fault.
    EXPECT_EQ(setting.error().code, ErrorCode::BadFileName);
    EXPECT_STREQ(error_label(setting.error()), "Bad port setting");
    const std::string& message = setting.error().message;
    // The message repeats the setting exactly as given, followed by a colon, so the user can find
    // it in the environment.
    EXPECT_NE(message.find(std::string("LPTSEND_PORT=ftdi:") + c.text + ": "), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // Whatever the fault, the list of known options comes with it.
    EXPECT_NE(message.find("(known: type=232H|2232H|4232H|232R"), std::string::npos) << message;
  }
}

// A setting that no adapter claims gets the list of adapters instead of the FTDI option list.
TEST(FtdiOptions, AnUnknownPortSettingNamesFtdiAmongTheChoices) {
  Result<PortSetting> setting = parse_port_setting("usb:FT1", nullptr);
  ASSERT_FALSE(setting.ok());
  EXPECT_NE(setting.error().message.find("ftdi[:OPTIONS], avr:FIRMWARE.elf[,OPTIONS] or sim"),
            std::string::npos)
      << setting.error().message;
}

}  // namespace
}  // namespace lpt

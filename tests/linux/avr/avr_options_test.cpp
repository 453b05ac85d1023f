#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/avr/avr_core.h"
#include "platform/linux/avr/avr_firmware_file.h"
#include "platform/linux/avr/avr_options.h"
#include "platform/linux/avr/avr_port.h"
#include "program/port_setting.h"

namespace lpt {
namespace {

TEST(AvrOptions, DefaultsAreTheReferenceFirmwaresPinsAndTenMicrosecondUnits) {
  Result<PortSetting> setting = parse_port_setting("avr:fw.elf", nullptr);
  ASSERT_TRUE(setting.ok()) << setting.error().message;
  ASSERT_NE(setting.value().options_as<AvrOptions>(), nullptr);
  const AvrOptions& options = *setting.value().options_as<AvrOptions>();
  EXPECT_EQ(options.firmware_path, "fw.elf");
  EXPECT_EQ(options.out, (AvrPin{'D', 4}));
  EXPECT_EQ(options.clock, (AvrPin{'D', 2}));
  EXPECT_EQ(options.in, (AvrPin{'D', 5}));
  EXPECT_EQ(options.cycles_per_unit, 160);
  EXPECT_EQ(options.phase, 0);
  EXPECT_EQ(options.save_path, "");
}

TEST(AvrOptions, EveryOptionAndBothWaysOfNamingAPin) {
  Result<AvrOptions> options =
      parse_avr_options("dir/fw.elf,out=D8,clock=a0,in=PD7,cycles=14,phase=7,save=got.bin");
  ASSERT_TRUE(options.ok()) << options.error().message;
  EXPECT_EQ(options.value().firmware_path, "dir/fw.elf");
  EXPECT_EQ(options.value().out, (AvrPin{'B', 0}));
  EXPECT_EQ(options.value().clock, (AvrPin{'C', 0}));
  EXPECT_EQ(options.value().in, (AvrPin{'D', 7}));
  EXPECT_EQ(options.value().cycles_per_unit, 14);
  EXPECT_EQ(options.value().phase, 7);
  EXPECT_EQ(options.value().save_path, "got.bin");

  struct Pin {
    const char* name;
    AvrPin pin;
  };
  const Pin pins[] = {{"D0", {'D', 0}},  {"D7", {'D', 7}},  {"D13", {'B', 5}}, {"A5", {'C', 5}},
                      {"PB5", {'B', 5}}, {"pc3", {'C', 3}}, {"PD0", {'D', 0}}};
  for (const Pin& p : pins) {
    AvrPin pin;
    EXPECT_TRUE(parse_avr_pin(p.name, pin)) << p.name;
    EXPECT_EQ(pin, p.pin) << p.name;
  }
  // The crystal, the reset pin, pins past the board's, and no pin at all.
  for (const char* name : {"PB6", "PB7", "PC6", "PA0", "PE1", "D14", "A6", "D", "", "PD8", "D-1"}) {
    AvrPin pin;
    EXPECT_FALSE(parse_avr_pin(name, pin)) << name;
  }
}

TEST(AvrOptions, BadSettingsAreRefusedWithWhatIsWrongAndWhatIsAccepted) {
  struct Case {
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"", "name the firmware, an ELF file built for the ATmega328P"},
      {",cycles=20", "name the firmware"},
      {"fw.elf,clock=PB7", "the ATmega328P has no pin 'PB7'"},
      {"fw.elf,in=", "the ATmega328P has no pin ''"},
      {"fw.elf,cycles=0", "bad value in option 'cycles=0'"},
      {"fw.elf,cycles=160001", "bad value in option 'cycles=160001'"},
      {"fw.elf,cycles=1e3", "bad value in option 'cycles=1e3'"},
      {"fw.elf,phase=8", "bad value in option 'phase=8'"},
      {"fw.elf,save=", "bad value in option 'save='"},
      {"fw.elf,,phase=1", "empty option"},
      {"fw.elf,speed=2", "unknown option 'speed'"},
      {"fw.elf,cycles=20,cycles=30", "option 'cycles' given twice"},
      {"fw.elf,out=D2", "three different pins (now PD2, PD2, PD5)"},
  };
  for (const Case& c : cases) {
    Result<AvrOptions> options = parse_avr_options(c.text);
    ASSERT_FALSE(options.ok()) << c.text;
    const std::string& message = options.error().message;
    EXPECT_NE(message.find(std::string("LPTSEND_PORT=avr:") + c.text), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_STREQ(error_label(options.error()), "Bad port setting");
  }
}

/// An ELF32 header: class, byte order, machine and flags as given.
std::vector<std::uint8_t> elf_header(std::uint8_t elf_class, std::uint8_t order,
                                     std::uint16_t machine, std::uint32_t flags) {
  std::vector<std::uint8_t> header(52, 0);
  header[0] = 0x7f, header[1] = 'E', header[2] = 'L', header[3] = 'F';
  header[4] = elf_class, header[5] = order;
  header[18] = static_cast<std::uint8_t>(machine),
  header[19] = static_cast<std::uint8_t>(machine >> 8);
  for (std::size_t i = 0; i < 4; ++i) header[36 + i] = static_cast<std::uint8_t>(flags >> (8 * i));
  return header;
}

std::string written(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + "avr_firmware_" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(AvrFirmwareFile, OnlyAnElfForTheAtmega328psCoreFamilyIsTaken) {
  const std::string avr5 = written("avr5", elf_header(1, 1, 83, 0x85));  // avr5, linked
  EXPECT_TRUE(check_avr_firmware(avr5, "LPTSEND_PORT=avr:x").ok());

  struct Case {
    std::string path;
    const char* said;
  };
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  std::vector<std::uint8_t> cut = elf_header(1, 1, 83, 5);
  cut.resize(40);
  const Case cases[] = {
      {::testing::TempDir() + "avr_firmware_missing", "No such file or directory"},
      {written("empty", {}), "is not an ELF file"},
      {written("text", text), "is not an ELF file"},
      {written("cut", cut), "is not an ELF file"},
      {written("x86", elf_header(1, 1, 3, 0)), "is built for another processor than the AVR"},
      {written("elf64", elf_header(2, 1, 83, 5)), "is built for another processor than the AVR"},
      {written("mega", elf_header(1, 1, 83, 6)),
       "is built for another AVR (core family avr6, the ATmega328P's is avr5)"},
      {written("tiny", elf_header(1, 1, 83, 25)), "core family avr25"},
  };
  for (const Case& c : cases) {
    Status refused = check_avr_firmware(c.path, "LPTSEND_PORT=avr:" + c.path);
    ASSERT_FALSE(refused.ok()) << c.path;
    EXPECT_NE(refused.error().message.find(c.said), std::string::npos) << refused.error().message;
    // The file, the setting and what to do.
    EXPECT_NE(refused.error().message.find("firmware " + c.path), std::string::npos)
        << refused.error().message;
    EXPECT_NE(refused.error().message.find("(LPTSEND_PORT=avr:" + c.path +
                                           "): name an ELF file built "
                                           "with avr-gcc -mmcu=atmega328p"),
              std::string::npos)
        << refused.error().message;
  }
}

TEST(AvrFirmwareFile, BuildWithoutSimavrRefusesWithThePackagesToInstall) {
  if (avr_simulation_built()) GTEST_SKIP() << "this build runs firmware";
  AvrOptions options;
  options.firmware_path = written("avr5_for_none", elf_header(1, 1, 83, 5));
  AvrPort port(options, "avr:" + options.firmware_path);
  Status refused = port.open();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(
      refused.error().message.find("built without simavr; install libsimavr-dev and libelf-dev"),
      std::string::npos)
      << refused.error().message;
}

}  // namespace
}  // namespace lpt

// Which port the settings give, and the signal trace around it.

#include <gtest/gtest.h>

#include <string>

#include "device/sim_options.h"
#include "platform/linux/io/io_port.h"
#include "platform/linux/ppdev/ppdev_options.h"
#include "program/port_setting.h"
#include "program/port_setup.h"

namespace lpt {
namespace {

/// The port LPTSEND_PORT=`port` and LPTSEND_TRACE=`trace` make.
Result<std::unique_ptr<Port>> port_of(const char* port, const char* trace) {
  Result<PortSetting> setting = parse_port_setting(port, trace);
  if (!setting.ok()) return setting.error();
  return make_port(setting.value());
}

/// Expects the port of these settings to describe itself as `described`.
void expect_port(const char* port, const char* trace, const std::string& described) {
  SCOPED_TRACE(described);
  Result<std::unique_ptr<Port>> made = port_of(port, trace);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made.value()->describe(), described);
}

/// Expects LPTSEND_PORT=`port` to be refused with an error that says `says`.
void expect_refused(const char* port, const std::string& says) {
  Result<std::unique_ptr<Port>> made = port_of(port, "/tmp/never-opened.vcd");
  ASSERT_FALSE(made.ok()) << port;
  EXPECT_NE(made.error().message.find(says), std::string::npos) << made.error().message;
  EXPECT_STREQ(error_label(made.error()), "Bad port setting") << "no file name: " << port;
}

/// Builds without port I/O instructions refuse even a well-formed io: setting
/// as unavailable; only they do.
bool build_has_port_io() {
  Result<std::unique_ptr<Port>> made = make_io_port(0x378);
  return made.ok() || made.error().code != ErrorCode::DeviceUnavailable;
}

TEST(PortSetup, TheSettingNamesThePortAndATracePathWrapsIt) {
  struct Case {
    const char* port;
    const char* trace;
    const char* described;
  };
  const Case cases[] = {
      {nullptr, nullptr, "/dev/parport0"},
      {"/dev/parport1", "", "/dev/parport1"},
      {"sim", nullptr, "sim"},
      {"sim:phase=3", "/tmp/link.vcd", "sim:phase=3, signal trace to /tmp/link.vcd"},
      {"/dev/parport0", "run.vcd", "/dev/parport0, signal trace to run.vcd"},
      {"gpio:gpiochip0:17,27,!22", nullptr, "gpio:gpiochip0:17,27,!22"},
  };
  for (const Case& c : cases) expect_port(c.port, c.trace, c.described);
}

TEST(PortSetup, RefusalsOfTheSettingComeBackAsErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"lpt1", "LPTSEND_PORT='lpt1'"},
      {"sim:colour=red", "colour"},
      {"io:378", "LPTSEND_PORT=io:378: write the base address in hexadecimal"},
      {"gpio:gpiochip0:17,27", "LPTSEND_PORT=gpio:gpiochip0:17,27: three lines are needed"},
  };
  for (auto [port, says] : cases) expect_refused(port, says);
}

TEST(PortSetup, TheSettingIsReadOnceIntoTheAdapterItNames) {
  Result<PortSetting> io = parse_port_setting("io:0x278", "t.vcd");
  ASSERT_TRUE(io.ok());
  ASSERT_NE(io.value().options_as<std::uint16_t>(), nullptr);
  EXPECT_EQ(*io.value().options_as<std::uint16_t>(), 0x278);
  EXPECT_TRUE(io.value().opens_with_privilege());
  EXPECT_EQ(io.value().trace_path, "t.vcd");

  Result<PortSetting> sim = parse_port_setting("sim:phase=2,save=got.bin", nullptr);
  ASSERT_TRUE(sim.ok());
  ASSERT_NE(sim.value().options_as<SimOptions>(), nullptr);
  const SimOptions& options = *sim.value().options_as<SimOptions>();
  EXPECT_EQ(options.phase, 2);
  EXPECT_EQ(options.save_path, "got.bin");
  EXPECT_FALSE(sim.value().opens_with_privilege());

  Result<PortSetting> unset = parse_port_setting(nullptr, nullptr);
  ASSERT_TRUE(unset.ok());
  ASSERT_NE(unset.value().options_as<PpdevOptions>(), nullptr);
  EXPECT_EQ(unset.value().options_as<PpdevOptions>()->device_path, "/dev/parport0");
  EXPECT_TRUE(unset.value().options_as<PpdevOptions>()->by_default);
  EXPECT_EQ(unset.value().trace_path, "");
}

TEST(PortSetup, IoSettingsReachTheDirectPort) {
  if (!build_has_port_io()) GTEST_SKIP() << "this build has no direct port I/O (x86 only)";
  expect_port("io:0x378", nullptr, "io:0x378");
}

}  // namespace
}  // namespace lpt

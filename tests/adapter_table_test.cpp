// The table of adapters: each setting is taken by one row, and every text
// that lists the adapters lists every row.

#include <gtest/gtest.h>

#include <string>

#include "program/adapter_table.h"
#include "program/port_setting.h"

namespace lpt {
namespace {

TEST(AdapterTable, EachSettingIsTakenByExactlyOneRow) {
  // A setting of each adapter, and settings none takes.
  const struct {
    const char* setting;
    bool taken;
  } cases[] = {
      {"", true},
      {"/dev/parport1", true},
      {"io:0x378", true},
      {"io:", true},
      {"gpio:c:1,2,3", true},
      {"ftdi", true},
      {"ftdi:type=232H", true},
      {"sim", true},
      {"sim:phase=2", true},
      {"io", false},
      {"gpio", false},
      {"simulated", false},
      {"ftdix", false},
      {"parport0", false},
      {"IO:0x378", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    int rows = 0;
    for (const AdapterEntry& row : adapter_table()) rows += row.names(c.setting) ? 1 : 0;
    EXPECT_EQ(rows, c.taken ? 1 : 0);
    EXPECT_EQ(adapter_for(c.setting) != nullptr, c.taken);
  }
}

TEST(AdapterTable, EveryRowIsInTheRefusalAndBothUsages) {
  const std::string accepted = accepted_settings();
  const std::string usage = adapter_usage_lines();
  const std::string forms = adapter_forms();
  for (const AdapterEntry& row : adapter_table()) {
    SCOPED_TRACE(row.form);
    EXPECT_NE(accepted.find(row.accepted), std::string::npos);
    EXPECT_NE(usage.find(row.usage), std::string::npos);
    EXPECT_NE(forms.find(row.form), std::string::npos);
  }
  // The refusal of a setting no row takes says all of it.
  Result<PortSetting> refused = parse_port_setting("usb0", nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "LPTSEND_PORT='usb0': use " + accepted);
}

TEST(AdapterTable, OnlyTheDirectIoRowOpensWithPrivilegeAndTheSimulatedDeviceNeedsNoHardware) {
  for (const AdapterEntry& row : adapter_table()) {
    SCOPED_TRACE(row.form);
    EXPECT_EQ(row.opens_with_privilege, std::string(row.form) == "io:0xBASE");
    EXPECT_EQ(row.needs_no_hardware, std::string(row.form) == "sim");
  }
  // The default port's advice names the row that needs nothing and lists
  // every row that can list what this machine has.
  const std::string advice = no_default_port_advice();
  EXPECT_NE(advice.find("LPTSEND_PORT=sim runs against the built-in simulated device"),
            std::string::npos);
  for (const char* kind : {"parallel ports:", "GPIO chips:", "FTDI devices:"}) {
    EXPECT_NE(advice.find(kind), std::string::npos) << advice;
  }
  EXPECT_TRUE(advice.ends_with(".")) << advice;
}

}  // namespace
}  // namespace lpt

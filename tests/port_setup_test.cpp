// Which backend the environment gives, and the signal trace around it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/io_port_backend.h"
#include "program/port_setup.h"

namespace lpt {
namespace {

/// Sets LPTSEND_PORT and LPTSEND_TRACE for one test and puts them back.
class Environment {
 public:
  Environment(const char* port, const char* trace) {
    save("LPTSEND_PORT", port);
    save("LPTSEND_TRACE", trace);
  }
  ~Environment() {
    restore("LPTSEND_PORT", port_);
    restore("LPTSEND_TRACE", trace_);
  }

 private:
  struct Saved {
    bool set = false;
    std::string value;
  };
  void save(const char* name, const char* value) {
    Saved& saved = std::string(name) == "LPTSEND_PORT" ? port_ : trace_;
    if (const char* old = std::getenv(name)) saved = {true, old};
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  static void restore(const char* name, const Saved& saved) {
    if (saved.set) {
      ::setenv(name, saved.value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  Saved port_, trace_;
};

/// Expects the backend of these settings to describe itself as `described`.
void expect_backend(const char* port, const char* trace, const std::string& described) {
  SCOPED_TRACE(described);
  Environment environment(port, trace);
  Result<std::unique_ptr<PortBackend>> backend = port_backend_from_environment();
  ASSERT_TRUE(backend.ok()) << backend.error().location;
  EXPECT_EQ(backend.value()->describe(), described);
}

/// Expects LPTSEND_PORT=`port` to be refused with an error that says `says`.
void expect_refused(const char* port, const std::string& says) {
  Environment environment(port, "/tmp/never-opened.vcd");
  Result<std::unique_ptr<PortBackend>> backend = port_backend_from_environment();
  ASSERT_FALSE(backend.ok()) << port;
  EXPECT_NE(backend.error().location.find(says), std::string::npos) << backend.error().location;
}

/// Builds without port I/O instructions refuse even a well-formed io: setting
/// as unavailable; only they do.
bool build_has_port_io() {
  Result<std::unique_ptr<PortBackend>> made = make_io_backend("0x378");
  return made.ok() || made.error().code != ErrorCode::DeviceUnavailable;
}

TEST(PortSetup, TheSettingNamesTheBackendAndATracePathWrapsIt) {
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
  };
  for (const Case& c : cases) expect_backend(c.port, c.trace, c.described);
}

TEST(PortSetup, RefusalsOfTheSettingComeBackAsErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"lpt1", "LPTSEND_PORT='lpt1'"},
      {"sim:colour=red", "colour"},
  };
  for (auto [port, says] : cases) expect_refused(port, says);
}

TEST(PortSetup, IoSettingsReachTheDirectPortBackend) {
  if (!build_has_port_io()) GTEST_SKIP() << "this build has no direct port I/O (x86 only)";
  expect_backend("io:0x378", nullptr, "io:0x378");
  expect_refused("io:378", "LPTSEND_PORT=io:378: write the base address in hexadecimal");
}

}  // namespace
}  // namespace lpt

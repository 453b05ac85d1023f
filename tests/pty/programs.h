#pragma once
// The programs the terminal tests run, as built next to these tests.

#include <string>
#include <utility>
#include <vector>

#include "pty/child_process.h"

namespace lpt::pty {

/// build/lptsend.
inline std::string lptsend_path() { return std::string(LPTSEND_BINARY_DIR) + "/lptsend"; }

/// The console driver (tests/pty/driver/console_driver.cpp).
inline std::string console_driver_path() { return LPTSEND_CONSOLE_DRIVER; }

/// The console driver running `script`.
inline ProgramSpec console_driver(std::vector<std::string> script) {
  return ProgramSpec(console_driver_path(), std::move(script));
}

/// lptsend with LPTSEND_PORT set to `port` and the given arguments.
inline ProgramSpec lptsend(std::string port, std::vector<std::string> arguments = {}) {
  return ProgramSpec(lptsend_path(), std::move(arguments)).set_env("LPTSEND_PORT", std::move(port));
}

}  // namespace lpt::pty

#pragma once
// ppdev's calls without a kernel: each can be made to fail with an errno
// value, and every call is logged by name.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/ppdev/ppdev_calls.h"

namespace lpt::testing {

class FakePpdevCalls final : public PpdevCalls {
 public:
  /// Shared with the test, which keeps it after the backend took the calls.
  struct State {
    /// errno value per call name ("open", "exclusive", "claim", "mode",
    /// "direction", "write", "read", "release", "close"); absent: success.
    std::map<std::string, int> fail;
    std::vector<std::string> log;
    std::vector<std::uint8_t> writes;
    std::uint8_t status = 0xD8;
    /// What the device file is: a ppdev node, mode 0660 root:lp.
    DeviceNode node{true, S_IFCHR | 0660, kPpdevMajor, "root", "lp"};
    int open_fds = 0;
  };

  explicit FakePpdevCalls(State& state) : s_(state) {}

  int open(const std::string& path, int& fd) override {
    if (int e = call("open " + path, "open")) return e;
    fd = 7;
    ++s_.open_fds;
    return 0;
  }
  int exclusive(int) override { return call("exclusive", "exclusive"); }
  int claim(int) override { return call("claim", "claim"); }
  int set_compatibility_mode(int) override { return call("mode", "mode"); }
  int set_forward_direction(int) override { return call("direction", "direction"); }
  int write_data(int, std::uint8_t value) override {
    if (int e = call("write " + std::to_string(value), "write")) return e;
    s_.writes.push_back(value);
    return 0;
  }
  int read_status(int, std::uint8_t& value) override {
    if (int e = call("read", "read")) return e;
    value = s_.status;
    return 0;
  }
  int release(int) override { return call("release", "release"); }
  int close(int) override {
    --s_.open_fds;
    return call("close", "close");
  }
  DeviceNode node(const std::string&) override { return s_.node; }

 private:
  int call(const std::string& entry, const std::string& name) {
    s_.log.push_back(entry);
    auto it = s_.fail.find(name);
    return it == s_.fail.end() ? 0 : it->second;
  }

  State& s_;
};

}  // namespace lpt::testing

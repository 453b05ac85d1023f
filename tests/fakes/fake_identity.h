#pragma once
// A process identity with the kernel's rules for setresuid/setresgid, and
// port instructions that log what they do, sharing one log.

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/io/direct_io_port.h"
#include "platform/linux/system/privileges.h"

namespace lpt::testing {

struct IdentityState {
  uid_t uid[3] = {1000, 1000, 1000};  // real, effective, saved
  gid_t gid[3] = {1000, 1000, 1000};
  /// errno value per call name ("getresuid", "getresgid", "setresuid",
  /// "setresgid"); absent: the kernel's rules apply.
  std::map<std::string, int> fail;
  /// A broken kernel: the set calls report success and change nothing.
  bool sets_ignored = false;
  std::vector<std::string>* log = nullptr;
};

class FakeIdentity final : public IdentityCalls {
 public:
  explicit FakeIdentity(IdentityState& state) : s_(state) {}

  int get_user_ids(uid_t& r, uid_t& e, uid_t& s) override {
    if (int err = failing("getresuid")) return err;
    r = s_.uid[0], e = s_.uid[1], s = s_.uid[2];
    return 0;
  }
  int get_group_ids(gid_t& r, gid_t& e, gid_t& s) override {
    if (int err = failing("getresgid")) return err;
    r = s_.gid[0], e = s_.gid[1], s = s_.gid[2];
    return 0;
  }
  int set_user_ids(uid_t r, uid_t e, uid_t s) override {
    return set("setresuid", s_.uid, {r, e, s});
  }
  int set_group_ids(gid_t r, gid_t e, gid_t s) override {
    return set("setresgid", s_.gid, {r, e, s});
  }

 private:
  int failing(const std::string& name) {
    if (s_.log) s_.log->push_back(name);
    auto it = s_.fail.find(name);
    return it == s_.fail.end() ? 0 : it->second;
  }
  template <class Id>
  int set(const std::string& name, Id (&ids)[3], std::vector<Id> wanted) {
    if (int err = failing(name)) return err;
    if (s_.sets_ignored) return 0;
    const bool privileged = s_.uid[1] == 0;
    for (Id w : wanted) {
      const bool unchanged = w == static_cast<Id>(-1);
      const bool held = w == ids[0] || w == ids[1] || w == ids[2];
      if (!unchanged && !held && !privileged) return EPERM;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      if (wanted[i] != static_cast<Id>(-1)) ids[i] = wanted[i];
    }
    return 0;
  }

  IdentityState& s_;
};

class FakePortInstructions final : public PortInstructions {
 public:
  FakePortInstructions(std::vector<std::string>& log, int permit_errno, std::uint8_t status)
      : log_(log), permit_errno_(permit_errno), status_(status) {}

  int permit(std::uint16_t first, unsigned count, bool on) override {
    log_.push_back("ioperm " + hex(first) + " " + std::to_string(count) + (on ? " on" : " off"));
    return on ? permit_errno_ : 0;
  }
  void out(std::uint16_t port, std::uint8_t value) override {
    log_.push_back("out " + hex(port) + " " + std::to_string(value));
  }
  std::uint8_t in(std::uint16_t port) override {
    log_.push_back("in " + hex(port));
    return status_;
  }

 private:
  static std::string hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
  }
  std::vector<std::string>& log_;
  int permit_errno_;
  std::uint8_t status_;
};

}  // namespace lpt::testing

#include "platform/linux/privileges.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace lpt {

namespace {

class SystemIdentityCalls final : public IdentityCalls {
 public:
  int get_user_ids(uid_t& r, uid_t& e, uid_t& s) override {
    return ::getresuid(&r, &e, &s) == 0 ? 0 : errno;
  }
  int get_group_ids(gid_t& r, gid_t& e, gid_t& s) override {
    return ::getresgid(&r, &e, &s) == 0 ? 0 : errno;
  }
  int set_user_ids(uid_t r, uid_t e, uid_t s) override {
    return ::setresuid(r, e, s) == 0 ? 0 : errno;
  }
  int set_group_ids(gid_t r, gid_t e, gid_t s) override {
    return ::setresgid(r, e, s) == 0 ? 0 : errno;
  }
};

constexpr const char* kWhat = "giving up set-user-ID privilege";

PlatformError failed_call(int e, const char* call) {
  PlatformError error = errno_error(e, std::string(kWhat) + " (" + call + ")");
  error.code = ErrorCode::PermissionDenied;
  return error;
}

PlatformError still_privileged(const char* detail) {
  return {ErrorCode::PermissionDenied,
          std::string(kWhat) + ": " + detail + "; the program stops rather than run privileged"};
}

}  // namespace

std::unique_ptr<IdentityCalls> make_system_identity_calls() {
  return std::make_unique<SystemIdentityCalls>();
}

Status give_up_set_id_privilege(IdentityCalls& calls) {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (int e = calls.get_user_ids(ruid, euid, suid)) return failed_call(e, "getresuid");
  if (int e = calls.get_group_ids(rgid, egid, sgid)) return failed_call(e, "getresgid");
  const bool set_uid = euid != ruid || suid != ruid;
  const bool set_gid = egid != rgid || sgid != rgid;
  if (!set_uid && !set_gid) return std::nullopt;

  // Groups first: once the user IDs are dropped, changing groups is no
  // longer allowed.
  if (int e = calls.set_group_ids(rgid, rgid, rgid)) return failed_call(e, "setresgid");
  if (int e = calls.set_user_ids(ruid, ruid, ruid)) return failed_call(e, "setresuid");

  uid_t r2, e2, s2;
  gid_t rg2, eg2, sg2;
  if (int e = calls.get_user_ids(r2, e2, s2)) return failed_call(e, "getresuid");
  if (int e = calls.get_group_ids(rg2, eg2, sg2)) return failed_call(e, "getresgid");
  if (r2 != ruid || e2 != ruid || s2 != ruid) return still_privileged("the user IDs did not change");
  if (rg2 != rgid || eg2 != rgid || sg2 != rgid) {
    return still_privileged("the group IDs did not change");
  }
  // The kernel must now refuse the old identity. A user who is root may
  // take any identity anyway; there is nothing to check then.
  if (ruid == 0) return std::nullopt;
  const uid_t minus_one_u = static_cast<uid_t>(-1);
  const gid_t minus_one_g = static_cast<gid_t>(-1);
  if (set_uid && calls.set_user_ids(minus_one_u, euid, minus_one_u) == 0) {
    return still_privileged("the old user ID could be taken back");
  }
  if (set_gid && calls.set_group_ids(minus_one_g, egid, minus_one_g) == 0) {
    return still_privileged("the old group ID could be taken back");
  }
  return std::nullopt;
}

}  // namespace lpt

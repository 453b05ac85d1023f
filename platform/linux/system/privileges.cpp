#include "platform/linux/system/privileges.h"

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

/// The process's user and group IDs.
struct Ids {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  bool set_uid() const { return euid != ruid || suid != ruid; }
  bool set_gid() const { return egid != rgid || sgid != rgid; }
};

/// getresuid, then getresgid: 0, or the errno value with the failed call
/// named in `call`.
int read_ids(IdentityCalls& calls, Ids& ids, const char*& call) {
  call = "getresuid";
  if (int e = calls.get_user_ids(ids.ruid, ids.euid, ids.suid)) return e;
  call = "getresgid";
  return calls.get_group_ids(ids.rgid, ids.egid, ids.sgid);
}

PlatformError still_privileged(const char* detail) {
  return {ErrorCode::PermissionDenied,
          std::string(kWhat) + ": " + detail + "; the program stops rather than run privileged"};
}

}  // namespace

std::unique_ptr<IdentityCalls> make_system_identity_calls() {
  return std::make_unique<SystemIdentityCalls>();
}

bool holds_set_id_privilege(IdentityCalls& calls) {
  Ids ids;
  const char* call;
  return read_ids(calls, ids, call) != 0 || ids.set_uid() || ids.set_gid();
}

Status give_up_set_id_privilege(IdentityCalls& calls) {
  Ids found;
  const char* call;
  if (int e = read_ids(calls, found, call)) return failed_call(e, call);
  const bool set_uid = found.set_uid();
  const bool set_gid = found.set_gid();
  if (!set_uid && !set_gid) return {};
  const uid_t ruid = found.ruid;
  const gid_t rgid = found.rgid;

  // Groups first: once the user IDs are dropped, changing groups is no
  // longer allowed.
  if (int e = calls.set_group_ids(rgid, rgid, rgid)) return failed_call(e, "setresgid");
  if (int e = calls.set_user_ids(ruid, ruid, ruid)) return failed_call(e, "setresuid");

  Ids now;
  if (int e = read_ids(calls, now, call)) return failed_call(e, call);
  if (now.ruid != ruid || now.set_uid()) return still_privileged("the user IDs did not change");
  if (now.rgid != rgid || now.set_gid()) return still_privileged("the group IDs did not change");
  // The kernel must now refuse the old identity. A user who is root may
  // take any identity anyway; there is nothing to check then.
  if (ruid == 0) return {};
  const uid_t minus_one_u = static_cast<uid_t>(-1);
  const gid_t minus_one_g = static_cast<gid_t>(-1);
  if (set_uid && calls.set_user_ids(minus_one_u, found.euid, minus_one_u) == 0) {
    return still_privileged("the old user ID could be taken back");
  }
  if (set_gid && calls.set_group_ids(minus_one_g, found.egid, minus_one_g) == 0) {
    return still_privileged("the old group ID could be taken back");
  }
  return {};
}

}  // namespace lpt

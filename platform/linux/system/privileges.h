#pragma once
// Giving up set-user-ID and set-group-ID privilege for good.
//
// lptsend may be installed set-user-ID root so that ordinary users can use
// direct port I/O. The privilege is needed for ioperm alone: the program
// gives it up right after (or at once, for the backends that need none),
// before it opens the user's files or anything else.

#include <sys/types.h>

#include <memory>

#include "platform/error.h"

namespace lpt {

/// The identity calls, one method each; every method returns 0 or errno.
class IdentityCalls {
 public:
  virtual ~IdentityCalls() = default;
  virtual int get_user_ids(uid_t& real, uid_t& effective, uid_t& saved) = 0;
  virtual int get_group_ids(gid_t& real, gid_t& effective, gid_t& saved) = 0;
  virtual int set_user_ids(uid_t real, uid_t effective, uid_t saved) = 0;
  virtual int set_group_ids(gid_t real, gid_t effective, gid_t saved) = 0;
};

/// getresuid / getresgid / setresuid / setresgid of this process.
std::unique_ptr<IdentityCalls> make_system_identity_calls();

/// True when the process runs with more privilege than its user: an
/// effective or saved user or group ID differs from the real one. IDs that
/// cannot be read count as privileged (give_up_set_id_privilege then reports
/// the failure).
bool holds_set_id_privilege(IdentityCalls& calls);

/// When the process runs with more privilege than its user (effective or
/// saved IDs differ from the real ones), sets every group ID, then every
/// user ID, to the real one and checks that the old effective IDs cannot be
/// taken back. Does nothing for a process without such privilege. A failure
/// (PermissionDenied) means the privilege may still be held: the caller must
/// not go on.
Status give_up_set_id_privilege(IdentityCalls& calls);

}  // namespace lpt

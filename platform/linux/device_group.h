#pragma once
// The group that owns a device file, for the advice of a permission
// refusal ("be a member of the device's group 'lp'").

#include <string>

namespace lpt {

/// The name of the group owning the file at `path`; "gid N" when /etc/group
/// has no name for it; "" when the file cannot be looked at. Device groups
/// are local ones: /etc/group is read directly, without the name service
/// (which a static build cannot load).
std::string group_of_device(const std::string& path);

}  // namespace lpt

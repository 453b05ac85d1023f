#pragma once
// What a device file is, as stat(2) and the local user and group files tell
// it: for the advice of a refusal (whose group it is, whether that group may
// use it, whether it is a device of the right kind at all).

#include <sys/types.h>

#include <string>

namespace lpt {

struct DeviceNode {
  /// stat succeeded; the rest is meaningful only then.
  bool found = false;
  /// st_mode: the kind of file and its permissions.
  mode_t mode = 0;
  /// The major device number, for a character device.
  unsigned major = 0;
  /// The owner's and the group's names ("uid N" / "gid N" when the local
  /// files have none).
  std::string owner;
  std::string group;
  /// For a character device: some driver has registered its major
  /// (/proc/devices lists it). False for a node made by hand with mknod for
  /// a driver that is not loaded, or none at all.
  bool driver_registered = true;
};

/// Whether the "Character devices:" part of `proc_devices` (the text of
/// /proc/devices) lists `major`.
bool character_major_listed(const std::string& proc_devices, unsigned major);

/// The file at `path`, following links. Users and groups are the local
/// ones: /etc/passwd and /etc/group are read directly, without the name
/// service (which a static build cannot load).
DeviceNode describe_device_node(const std::string& path);

/// What to do about a device file the user may not open: join its group
/// when that group may read and write it and is not root's; otherwise who
/// may use it, then `give_access` (how to give a group access: a udev rule,
/// chmod). A node that could not be looked at: join `usual_group`, the
/// device's group on most systems.
std::string device_permission_advice(const std::string& path, const DeviceNode& node,
                                     const std::string& usual_group,
                                     const std::string& give_access);

}  // namespace lpt

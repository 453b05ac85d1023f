#include "platform/linux/files/device_node.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace lpt {

namespace {

/// The name with id `id` in a file of name:password:id:... lines, or
/// `fallback` and the number.
std::string name_in(const char* file, unsigned id, const char* fallback) {
  const std::string wanted = std::to_string(id);
  std::ifstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    const auto third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.compare(second + 1, third - second - 1, wanted) == 0) return line.substr(0, first);
  }
  return fallback + wanted;
}

/// The whole text of a file, or "" when it cannot be read.
std::string text_of(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

bool character_major_listed(const std::string& proc_devices, unsigned major) {
  std::istringstream lines(proc_devices);
  std::string line;
  bool character = false;
  while (std::getline(lines, line)) {
    if (line == "Character devices:") {
      character = true;
    } else if (line.empty() || line.back() == ':') {
      character = false;
    } else if (character) {
      unsigned listed = 0;
      if (std::sscanf(line.c_str(), " %u", &listed) == 1 && listed == major) return true;
    }
  }
  return false;
}

DeviceNode describe_device_node(const std::string& path) {
  DeviceNode found;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return found;
  found.found = true;
  found.mode = info.st_mode;
  if (S_ISCHR(info.st_mode)) {
    found.major = major(info.st_rdev);
    // An unreadable /proc/devices tells nothing: the driver is taken as there.
    const std::string devices = text_of("/proc/devices");
    found.driver_registered = devices.empty() || character_major_listed(devices, found.major);
  }
  found.owner = name_in("/etc/passwd", info.st_uid, "uid ");
  found.group = name_in("/etc/group", info.st_gid, "gid ");
  return found;
}

std::string device_permission_advice(const std::string& path, const DeviceNode& node,
                                     const std::string& usual_group,
                                     const std::string& give_access) {
  const auto join = [](const std::string& group) {
    return "usermod -aG " + group + " USER, then log in again";
  };
  if (!node.found) {
    return "Be a member of the device's group (" + usual_group +
           " on most systems: " + join(usual_group) + ") or be given access to " + path;
  }
  const bool root_group = node.group == "root" || node.group == "gid 0";
  const bool group_may = (node.mode & S_IRGRP) != 0 && (node.mode & S_IWGRP) != 0;
  if (group_may && !root_group) {
    return "Be a member of the device's group '" + node.group + "' (" + join(node.group) +
           ") or be given access to " + path;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(node.mode & 07777));
  const std::string facts =
      std::string("mode ") + mode + ", owner " + node.owner + ", group " + node.group;
  if (root_group) return "Only root may use " + path + " (" + facts + "): " + give_access;
  return path + " is " + facts +
         ": its group may not read and write it, so no group helps: " + give_access;
}

}  // namespace lpt

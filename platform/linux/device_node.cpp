#include "platform/linux/device_node.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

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

}  // namespace

DeviceNode describe_device_node(const std::string& path) {
  DeviceNode found;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return found;
  found.found = true;
  found.mode = info.st_mode;
  if (S_ISCHR(info.st_mode)) found.major = major(info.st_rdev);
  found.owner = name_in("/etc/passwd", info.st_uid, "uid ");
  found.group = name_in("/etc/group", info.st_gid, "gid ");
  return found;
}

std::string group_of_device(const std::string& path) {
  const DeviceNode node = describe_device_node(path);
  return node.found ? node.group : "";
}

}  // namespace lpt

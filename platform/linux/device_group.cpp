#include "platform/linux/device_group.h"

#include <sys/stat.h>

#include <fstream>

namespace lpt {

std::string group_of_device(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  const std::string gid = std::to_string(info.st_gid);
  std::ifstream groups("/etc/group");
  std::string line;
  while (std::getline(groups, line)) {
    // name:password:gid:members
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    const auto third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.compare(second + 1, third - second - 1, gid) == 0) return line.substr(0, first);
  }
  return "gid " + gid;
}

}  // namespace lpt

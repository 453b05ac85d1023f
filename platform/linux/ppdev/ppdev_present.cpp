#include "platform/linux/ppdev/ppdev_present.h"

#include <vector>

#include "platform/linux/files/directory_listing.h"

namespace lpt {

std::string parallel_ports_present() {
  std::vector<std::string> ports;
  for (const std::string& name : directory_entries("/dev", "parport")) {
    ports.push_back("/dev/" + name);
  }
  return listed("parallel ports", ports);
}

}  // namespace lpt

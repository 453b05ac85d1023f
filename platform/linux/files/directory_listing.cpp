#include "platform/linux/files/directory_listing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lpt {

std::vector<std::string> directory_entries(const std::string& directory,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string listed(const std::string& kind, const std::vector<std::string>& items) {
  std::string text = kind + ": ";
  if (items.empty()) return text + "none";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
  return text;
}

}  // namespace lpt

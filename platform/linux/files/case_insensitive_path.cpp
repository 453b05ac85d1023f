#include "platform/linux/files/case_insensitive_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace lpt {

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string join(const std::string& prefix, std::string_view component) {
  if (prefix.empty()) return std::string(component);
  if (prefix.back() == '/') return prefix + std::string(component);
  return prefix + "/" + std::string(component);
}

struct Listing {
  std::vector<std::string> matches;
  int error = 0;  // errno of opendir or readdir, 0 when listed whole
};

Listing entries_matching(const std::string& directory, std::string_view component) {
  Listing listing;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      listing.error = errno;  // 0 at the end of the listing
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (equal_ignoring_ascii_case(name, component)) listing.matches.emplace_back(name);
  }
  if (closedir(dir) != 0 && listing.error == 0) listing.error = errno;
  std::sort(listing.matches.begin(), listing.matches.end());
  return listing;
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

CaseResolution resolve_ignoring_case(std::string_view path) {
  CaseResolution result;
  const std::vector<std::string_view> components = split_components(path);
  const bool trailing_slash = !path.empty() && path.back() == '/' && !components.empty();
  std::string resolved = !path.empty() && path.front() == '/' ? "/" : "";

  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const std::string exact = join(resolved, component);
    struct stat status {};
    if (component == "." || component == ".." || lstat(exact.c_str(), &status) == 0) {
      resolved = exact;
      continue;
    }
    if (errno != ENOENT) {
      // Not a question of case (a file used as a directory, a directory that
      // may not be searched, ...): the open of this path meets the same error.
      for (; i < components.size(); ++i) resolved = join(resolved, components[i]);
      break;
    }
    const std::string directory = resolved.empty() ? "." : resolved;
    Listing listing = entries_matching(directory, component);
    if (listing.matches.size() == 1 && listing.error == 0) {
      resolved = join(resolved, listing.matches.front());
      continue;
    }
    result.component = std::string(component);
    result.directory = directory;
    result.last_component = i + 1 == components.size();
    if (listing.matches.size() > 1) {
      result.outcome = CaseResolution::Outcome::Ambiguous;
      result.matches = std::move(listing.matches);
    } else {
      // One match from a listing that broke off may not be the only one.
      result.outcome = CaseResolution::Outcome::NoMatch;
      result.listing_errno = listing.error;
    }
    return result;
  }
  if (trailing_slash) resolved += '/';
  result.path = resolved.empty() ? std::string(path) : resolved;
  return result;
}

}  // namespace lpt

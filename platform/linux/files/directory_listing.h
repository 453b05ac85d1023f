#pragma once
// Small readings of directories and sysfs attributes, for the lists of
// what this machine has (each adapter's "present" line).

#include <string>
#include <vector>

namespace lpt {

/// The entries of `directory` whose names start with `prefix`, sorted; none
/// when it cannot be read.
std::vector<std::string> directory_entries(const std::string& directory, const std::string& prefix);

/// The first line of a small text file (a sysfs attribute); "" when none.
std::string first_line(const std::string& path);

/// "KIND: A, B" for `items`, "KIND: none" for none.
std::string listed(const std::string& kind, const std::vector<std::string>& items);

}  // namespace lpt

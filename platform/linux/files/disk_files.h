#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace lpt {

/// The file system, opened only ever for reading. `typed_name` is the
/// upload name as the user typed it: a name asked for that is it in other
/// cases opens it first when it exists (open_read_only).
std::unique_ptr<Files> make_disk_files(std::string typed_name = "");

}  // namespace lpt

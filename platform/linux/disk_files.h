#pragma once

#include <memory>

#include "platform/files.h"

namespace lpt {

/// The file system, opened only ever for reading.
std::unique_ptr<Files> make_disk_files();

}  // namespace lpt

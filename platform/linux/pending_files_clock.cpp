// Temporary stand-in until the real service lands; its owner deletes this file.
#include <cstdlib>
#include "platform/linux/disk_files.h"
#include "platform/linux/system_clock.h"
namespace lpt {
std::unique_ptr<Files> make_disk_files() { std::abort(); }
std::unique_ptr<Clock> make_system_clock() { std::abort(); }
}  // namespace lpt

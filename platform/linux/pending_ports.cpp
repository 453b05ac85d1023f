// Temporary stand-in until the real service lands; its owner deletes this file.
#include <cstdlib>
#include "platform/linux/ppdev_backend.h"
#include "platform/io_port_backend.h"
namespace lpt {
std::unique_ptr<PortBackend> make_ppdev_backend(const std::string&) { std::abort(); }
Result<std::unique_ptr<PortBackend>> make_io_backend(std::string_view) { std::abort(); }
}  // namespace lpt

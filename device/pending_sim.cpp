// Temporary stand-in until the real service lands; its owner deletes this file.
#include <cstdlib>
#include "device/sim_backend.h"
namespace lpt {
Result<std::unique_ptr<PortBackend>> make_simulated_backend(std::string_view) { std::abort(); }
}  // namespace lpt

// Temporary stand-in until the real service lands; its owner deletes this file.
#include <cstdlib>
#include "platform/linux/system_terminal.h"
namespace lpt {
}  // namespace lpt

// Must not compile with the device layer's include paths: the simulated
// device is an adapter of its own, with no operating-system code.
#include "platform/linux/signals/emergency.h"

// Must not compile with the adapter_options layer's include paths: a
// setting parser knows no operating system, not even its own adapter's
// calls.
#include "platform/linux/gpio/gpio_calls.h"

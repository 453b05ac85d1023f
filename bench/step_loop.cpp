#include "bench/step_loop.h"

namespace lpt::bench {

// Kept out of line, in its own file, so that it compiles to the same loop as
// DelayUnit::delay_unit and is never specialised for a constant limit.
[[gnu::noinline]] void run_delay_steps(float limit) {
  volatile float counter = 0.0f;
  while (counter <= limit) counter = counter + 1.0f;
}

}  // namespace lpt::bench

#include "bench/step_loop.h"

#include "link/delay.h"

namespace lpt::bench {

void run_delay_steps(float limit) { (void)DelayUnit::run_steps(limit); }

std::int64_t unit_steps(std::int32_t ips_count) {
  DelayUnit delay;
  delay.set_ips_count(ips_count);
  delay.delay_unit();
  return static_cast<std::int64_t>(delay.steps_spent());
}

}  // namespace lpt::bench

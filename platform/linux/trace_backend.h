#pragma once
// The signal trace (LPTSEND_TRACE=PATH): a PortBackend around any other that
// records every register access as a Value Change Dump (IEEE 1364 VCD), for
// GTKWave, PulseView or Surfer. The link code does not know it is there.
//
// The dump, in module "lpt" with a 1 ns timescale (the single lines are the
// bits LinkPins names; the link's wiring puts them on the pins shown):
//   data_out  wire 1  data bit 0 (pin 2), at each change
//   clock     wire 1  data bit 1 (pin 3), at each change
//   data      wire 8  the whole data byte, at every write
//   data_in   wire 1  status bit 5 (pin 12), at every read
//   status    wire 8  the whole status byte, at every read
// Times are nanoseconds of a monotonic clock since the trace was opened,
// strictly increasing: each access has its own time step, so repeated
// writes of one value stay visible to a parser.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/port_backend.h"

namespace lpt {

/// Nanoseconds of a clock that never goes back.
class NanosecondClock {
 public:
  virtual ~NanosecondClock() = default;
  virtual std::int64_t now_ns() = 0;
};

/// CLOCK_MONOTONIC.
std::unique_ptr<NanosecondClock> make_monotonic_clock();

/// Wraps `inner` (owned); `pins` (copied) says which bits are data_out, clock
/// and data_in. open() opens `inner`, then creates or truncates
/// `path` (after `inner`, so a backend that gives up privilege in its open
/// has done so); a path that cannot be opened fails open() with the inner
/// backend released. The dump is buffered in memory (no system call per
/// access) and written out when the buffer fills, at release() and when a
/// signal ends the run. A failed write fails the access that caused it; a
/// failure at release() goes to standard error. At release(), after a last
/// write that was not 0, one more record shows the data lines going low as
/// the inner backend leaves them.
std::unique_ptr<PortBackend> make_trace_backend(std::unique_ptr<PortBackend> inner,
                                                std::string path, const LinkPins& pins,
                                                std::unique_ptr<NanosecondClock> clock);

}  // namespace lpt

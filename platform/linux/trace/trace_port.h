#pragma once
// The signal trace (LPTSEND_TRACE=PATH): a Port around any other that
// records every access as a Value Change Dump (IEEE 1364 VCD), for GTKWave,
// PulseView or Surfer. The link code does not know it is there.
//
// The dump, in module "lpt" with a 1 ns timescale (the single lines are the
// link's bits of platform/port.h, on the pins shown):
//   data_out  wire 1  data bit 0 (pin 2), at each change
//   clock     wire 1  data bit 1 (pin 3), at each change
//   data      wire 8  the whole data byte, at every write
//   data_in   wire 1  status bit 5 (pin 12), at every read
//   status    wire 8  the whole status byte, at every read
// Times are nanoseconds of a monotonic clock since the trace was opened,
// strictly increasing: each access has its own time step, so repeated
// writes of one value stay visible to a parser. A waveform played whole by
// the adapter is recorded step by step at the times its delay units give.
// A stop (Ctrl+Z) and the resume after it are each a line
// "$comment stopped ... $end" / "$comment continued ... $end" between the
// records, with the data lines going low at the stop and driven again at the
// resume when the adapter gives them back (every adapter but the simulated
// device, which stops with the program).

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/linux/files/output_guard.h"
#include "platform/port.h"
#include "platform/signal_checks.h"

namespace lpt {

/// Wraps `inner` (owned). open() opens `inner`, then creates or empties
/// `path` through `guard` (copied; none: nothing is protected), after
/// `inner`, so an adapter that gives up privilege in its open has done so; a
/// path that cannot be opened, or must not be written, fails open() with the
/// inner port released. An open or write of the trace that blocks until a
/// signal comes (a FIFO or pipe nobody reads) is a check point of `signals`
/// (not owned, may be null) until the release: the run may end there. The dump is buffered in
/// memory (no system call per access) and written out when the buffer fills, at release() and when
/// a signal ends the run. A failed write fails the access that caused it; a failure at release()
/// goes to standard error. At release(), after a last write that was not 0, one more record shows
/// the data lines going low as the inner port leaves them.
/// What `inner` does with its lines while the run is stopped (Ctrl+Z).
enum class StoppedLines { given_back, held };

std::unique_ptr<Port> make_trace_port(std::unique_ptr<Port> inner, std::string path,
                                      std::unique_ptr<MonotonicClock> clock,
                                      const OutputGuard* guard = nullptr,
                                      SignalChecks* signals = nullptr,
                                      StoppedLines stopped_lines = StoppedLines::given_back);

}  // namespace lpt

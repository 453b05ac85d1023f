#pragma once
// Figures 9a to 9d: the FTDI adapter's host-side cost and its USB transfer count,
// on the fake chip of the unit tests (tests/fakes/fake_ftdi_chip.h) with
// the simulated device on its cable. It is not a real chip's timing: the
// fake answers at once, so the bytes per second are what the host spends
// planning, writing and decoding an exchange, the bound a fast chip would
// meet; the transfer counts are a real chip's, and a count is what the
// budgets hold.

#include <vector>

#include "bench/figures.h"

namespace lpt::bench {

/// The pin-by-pin path and the wire, from figure 2: one exchange_byte on
/// the simulated device, and its 27 delay units alone, in nanoseconds.
struct PinByPin {
  double exchange_ns = 0;
  double units_ns = 0;
};

/// Appends figures 9a to 9d: one per window (1, 16, 64, 256).
void add_ftdi_figures(const PinByPin& pin_by_pin, std::vector<Figure>& figures);

}  // namespace lpt::bench

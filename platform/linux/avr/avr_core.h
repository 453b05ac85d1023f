#pragma once
// One simulated ATmega328P running a firmware: its pins as the cable sees
// them and its time in core cycles. The real one runs in simavr
// (avr_simavr.cpp); a build without simavr has only the refusal
// (avr_none.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_sink.h"
#include "platform/error.h"
#include "platform/linux/avr/avr_options.h"

namespace lpt {

class AvrCore {
 public:
  /// The core's clock, cycles a second.
  static constexpr std::int64_t kFrequencyHz = 16'000'000;

  virtual ~AvrCore() = default;
  /// Drives `pin` from outside, as a cable would; the firmware sees it from
  /// the core's next cycle on. A pin driven to the level it has is left.
  virtual void drive(AvrPin pin, bool high) = 0;
  /// The level the firmware puts on `pin`: its output latch when the pin
  /// is an output, else high (nothing drives it, and an unconnected status
  /// input of a parallel port reads high).
  virtual bool level(AvrPin pin) const = 0;
  /// Runs the firmware for `cycles` core cycles (a sleeping core too). An
  /// instruction may end up to a few cycles past the end; the next run is
  /// shorter by as much, so the core never falls behind the sum of the runs. Fails when the core
  /// has stopped (a crash, or a firmware that ended with interrupts off): the message names the
  /// firmware.
  virtual Status run(std::int64_t cycles) = 0;
  /// Cycles run since power-up: the sum of the runs, or a few past it.
  virtual std::int64_t cycles() const = 0;
};

/// True when this build runs firmware (it was built with simavr).
bool avr_simulation_built();

/// Powers up an ATmega328P at 16 MHz with the firmware at `elf_path`
/// (already checked: check_avr_firmware), its UART's bytes going to `uart`
/// (not owned, may be null; must outlive the core). simavr prints nothing
/// and never sleeps in real time. Refused when the file cannot be loaded,
/// or in a build without simavr, with what to do.
Result<std::unique_ptr<AvrCore>> make_avr_core(const std::string& elf_path, ByteSink* uart);

}  // namespace lpt

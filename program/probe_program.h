#pragma once
// lptsend-probe: a cable check on the same ports as lptsend. It shows the
// inputs live (the five status inputs of a parallel port, the IN line of
// GPIO) and lets keys drive data out (pin 2, OUT) and the clock (pin 3,
// CLOCK), so that a meter or an LED finds a reversed or broken cable.

#include <functional>
#include <string>

#include "link/link_port.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "program/probe_screen.h"
#include "upload/exit_status.h"

namespace lpt {

struct ProbeServices {
  Console& console;
  Keyboard& keyboard;
  /// The port; its failures end the run through the error report.
  LinkPort& port;
  /// What the port is, for the title line ("/dev/parport0").
  std::string port_description;
  /// Called between two readings of the live display (a short sleep and a
  /// signal check point).
  std::function<void()> pause;
  /// The lines the port has, as the rows name them.
  const ProbeWiring& wiring = parallel_port_wiring();
  /// Measures the link's delay unit on this machine and gives the line
  /// that tells it, shown under the title; none when empty. May end the run
  /// (a signal check point).
  std::function<std::string()> delay_unit_line = {};
};

/// The title line (and the delay unit's line), then the data register set
/// to 0 (both outputs low) and
/// the status read. With output redirected or input not a terminal: the
/// reading printed once, and the run ends. Otherwise the screen is cleared
/// and the reading shown live until ESC or the end of input, keys changing
/// the outputs; then the clock is lowered. Returns Completed; a port failure ends the run
/// (RunEnded, PlatformFailure) before.
ExitStatus run_probe(ProbeServices& services);

/// The lptsend-probe program on this machine's services (LPTSEND_PORT and
/// LPTSEND_TRACE as for lptsend). Returns the exit status.
int run_probe_program(int argc, char** argv);

}  // namespace lpt

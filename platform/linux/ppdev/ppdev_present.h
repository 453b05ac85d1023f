#pragma once
// The parallel ports this machine has, for the list of what is present.

#include <string>

namespace lpt {

/// "parallel ports: /dev/parport0, /dev/parport1" (the ppdev device nodes
/// in /dev), "parallel ports: none" without one. Opens none of them.
std::string parallel_ports_present();

}  // namespace lpt

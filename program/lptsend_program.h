#pragma once

namespace lpt {

/// The lptsend program on this machine's services. Returns the exit status
/// of the run (see ExitStatus); a signal ends the process from its handler.
int run_lptsend_program(int argc, char** argv);

}  // namespace lpt

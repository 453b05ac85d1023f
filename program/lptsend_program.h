#pragma once

namespace lpt {

/// The lptsend program on this machine's services. Returns the exit status
/// of the run (see ExitStatus); a terminating signal N ends the run at its
/// next check point, and the status is then 128 + N.
int run_lptsend_program(int argc, char** argv);

}  // namespace lpt

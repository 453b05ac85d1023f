#pragma once
// The files a run writes (the signal trace, the simulated device's save
// file) are opened here, and never when they are the file being uploaded or
// the terminal the program shows its screen on.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/signal_checks.h"

namespace lpt {

class OutputGuard {
 public:
  /// Keeps the file `path` names from being written, through any other path
  /// or link to it; nothing when there is no such file.
  void protect_file(const std::string& path);
  /// Keeps the terminals on standard input, output and error and the
  /// controlling terminal from being written.
  void protect_terminals();

  /// Opens `path` for writing, creating it (mode `mode`) when it is not
  /// there, and empties it, unless it is a protected file or terminal: then
  /// nothing is written or truncated, and the refusal names `setting` (for
  /// example "LPTSEND_TRACE=run.vcd") and what the file is. An open that a
  /// signal interrupts (a FIFO nobody reads) is a check point of `signals`
  /// when given: the run may end there. Other failures are located by
  /// `what` ("opening the signal trace run.vcd"); one of the open itself
  /// also says to name another file, in `setting`. The descriptor is
  /// close-on-exec; the caller owns it.
  Result<int> open_for_writing(const std::string& path, mode_t mode, const std::string& what,
                               const std::string& setting, SignalChecks* signals) const;

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    std::string name;  // as the refusal names it
  };
  std::vector<Identity> files_;
  /// st_rdev of the terminals.
  std::vector<dev_t> terminals_;
};

}  // namespace lpt

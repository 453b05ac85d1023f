#pragma once
// The files a run writes (the signal trace, the simulated device's save
// file) are opened here, and never when they are the file being uploaded or
// the terminal the program shows its screen on.

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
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
  /// Keeps every file the upload's name could open from being written, by
  /// the name rules as they stand once the output is opened: `typed` as
  /// typed, `tail` (the upper-cased name) as it is, and `tail` found in
  /// another case. This holds for a file the output itself would create:
  /// it is then removed again. Empty names protect nothing.
  void protect_upload_names(const std::string& typed, const std::string& tail);
  /// Keeps the terminals on standard input, output and error and the
  /// controlling terminal from being written.
  void protect_terminals();

  /// Opens `path` for writing, creating it (mode `mode`) when it is not
  /// there, and empties it, unless it is a protected file or terminal: then
  /// nothing is written or truncated, and the refusal names `setting` (for
  /// example "LPTSEND_TRACE=run.vcd") and what the file is. An open that a
  /// signal interrupts (a FIFO nobody reads) is a check point of `signals`
  /// when given: the run may end there. While the open waits for a FIFO's
  /// reader, a line on standard error says so (on a terminal it is blanked
  /// again when the wait ends). Other failures are located by
  /// `what` ("opening the signal trace run.vcd"); one of the open itself
  /// also says to name another file, in `setting`. The descriptor is
  /// close-on-exec; the caller owns it. A file opened through this guard or
  /// a copy of it is refused to every later open through either: two outputs
  /// are never one file.
  Result<int> open_for_writing(const std::string& path, mode_t mode, const std::string& what,
                               const std::string& setting, SignalChecks* signals) const;

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    std::string name;  // as the refusal names it
  };
  /// Why `opened` (just opened as `path`) must not be written; empty when
  /// it may be.
  Status refusal_of(const struct stat& opened, const std::string& setting) const;
  /// The name of the upload that now opens `opened`; empty when none does.
  std::string upload_name_opening(const struct stat& opened) const;

  std::vector<Identity> files_;
  std::string typed_name_;
  std::string tail_name_;
  /// st_rdev of the terminals.
  std::vector<dev_t> terminals_;
  /// The outputs opened so far, shared by the copies (the trace and the save
  /// file each hold one); `name` is the setting that opened it.
  std::shared_ptr<std::vector<Identity>> outputs_ = std::make_shared<std::vector<Identity>>();
};

/// True when `a` and `b` name one file: the same device and inode when both
/// exist, else the same entry (name in the same directory) once the
/// directories are found. Paths that cannot be looked at are not one.
bool name_one_file(const std::string& a, const std::string& b);

}  // namespace lpt

#pragma once
// Everything one upload uses, handed from the program to the main sequence.

#include <string>

#include "link/delay.h"
#include "link/exchange.h"
#include "platform/platform.h"
#include "upload/termination.h"

namespace lpt {

/// Nothing is owned; all must outlive the run.
struct UploadRun {
  Platform& platform;
  Link& link;
  DelayUnit& delay;
  Termination& termination;
  /// Where a platform operation's failure goes outside the open check.
  FailureReport& errors;
  /// What command_tail() gives: the same text at every use.
  std::string command_tail;
  /// The row of the transfer's percentage: 8, or lower when the bring-up
  /// showed more lines (run_upload sets it).
  int progress_row = 8;
};

}  // namespace lpt

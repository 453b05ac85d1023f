#include "upload/main_sequence.h"

#include <string>

#include "platform/console/text.h"
#include "upload/bring_up_screen.h"
#include "upload/transfer.h"

namespace lpt {

namespace {
constexpr int kInitialWaitUnits = 60001;  // the counter runs 0 to 60000 inclusive
}

void report_open_failure(UploadRun& run, const PlatformError& error) {
  Console& console = run.platform.console;
  console.print_text("File '" + run.command_tail + "'");
  console.print_text(number_text(static_cast<int>(error.code)) + " ");
  console.print_line(error_message(error.code));
  console.print_line("Now returning to command prompt...");
  run.termination.end_program(ExitStatus::OpenFailed);
}

void run_upload(UploadRun& run) {
  Console& console = run.platform.console;
  Files& files = run.platform.files;
  // "Opening file", "Uploading file..." and the percentage follow the
  // bring-up's lines.
  run.progress_row = bring_up_on_screen(run) + 2;

  // Timed: the length of a unit is known from here on, and the adapter is
  // told it (the signal trace notes it).
  run.link.timed_wait(kInitialWaitUnits);

  console.print_line("Opening file '" + run.command_tail + "'");
  // The open check: only these two operations are caught.
  if (Status failed = files.open_input(run.command_tail); !failed.ok())
    report_open_failure(run, failed.error());
  if (Status failed = files.close_all(); !failed.ok()) report_open_failure(run, failed.error());

  console.print_line("Uploading file...");
  console.print_line(" 0% completed...");
  if (Status failed = files.open_binary(run.command_tail); !failed.ok())
    run.errors.report(failed.error());
  transfer_file(run);
}

}  // namespace lpt

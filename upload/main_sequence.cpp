#include "upload/main_sequence.h"

#include <string>

#include "link/bring_up.h"
#include "platform/text.h"
#include "upload/transfer.h"

namespace lpt {

namespace {
constexpr int kInitialWaitUnits = 60001;  // the counter runs 0 to 60000 inclusive
}

void report_open_failure(Platform& platform, const PlatformError& error) {
  Console& console = platform.console;
  console.print_text("File '" + platform.command_tail + "'");
  console.print_text(number_text(static_cast<int>(error.code)) + " ");
  console.print_line(error_message(error.code));
  console.print_line("Now returning to command prompt...");
  platform.termination.end_program(ExitStatus::OpenFailed);
}

void run_upload(Platform& platform, DelayUnit& delay, Link& link) {
  Console& console = platform.console;
  Files& files = platform.files;
  bring_up_link(platform, delay, link);

  for (int unit = 0; unit < kInitialWaitUnits; ++unit) delay.delay_unit();

  console.print_line("Opening file '" + platform.command_tail + "'");
  // The open check: only these two operations are caught.
  if (Status failed = files.open_input(platform.command_tail))
    report_open_failure(platform, *failed);
  if (Status failed = files.close_all()) report_open_failure(platform, *failed);

  console.print_line("Uploading file...");
  console.print_line(" 0% completed...");
  if (Status failed = files.open_binary(platform.command_tail)) platform.errors.report(*failed);
  transfer_file(platform, delay, link);
}

}  // namespace lpt

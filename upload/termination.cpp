#include "upload/termination.h"

#include <string>

#include "platform/console/text.h"

namespace lpt {

void Termination::end_program(ExitStatus status) {
  // A close that fails here has nothing left to lose: the file was only read.
  (void)files_.close_all();
  throw RunEnded{static_cast<int>(status)};
}

void ErrorReport::show_and_end(const PlatformError& error) {
  if (console_.cursor_column() != 1) console_.print_line("");
  // Broken at blanks, so that no word is cut at the end of a row.
  for (const std::string& line :
       lines_broken_at_blanks(std::string(error_label(error)) + " (" + error.message + ")")) {
    console_.print_line(line);
  }
  console_.print_line("Hit any key to return to system");
  if (console_.is_interactive() && keyboard_.is_interactive()) {
    (void)keyboard_.wait_key();
  }
  termination_.end_program(ExitStatus::PlatformFailure);
}

}  // namespace lpt

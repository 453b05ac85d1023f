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
  // Broken at blanks, so that no word is cut at the end of a row, on a
  // narrower terminal at its width.
  const auto width = static_cast<std::size_t>(console_.message_width());
  for (const std::string& line : lines_broken_at_blanks(
           std::string(error_label(error)) + " (" + error.message + ")", width)) {
    console_.print_line(line);
  }
  const bool key_can_come = console_.is_interactive() && keyboard_.is_interactive();
  if (!key_can_come && without_key_ == WithoutKey::SaysSo) {
    console_.print_line(kNoKeyLine);
  } else {
    console_.print_line("Hit any key to return to system");
  }
  if (key_can_come) (void)keyboard_.wait_key();
  termination_.end_program(ExitStatus::PlatformFailure);
}

}  // namespace lpt

#include "pty/pty_session.h"

// The waits of PtySession and their failure reports: each wait reads the
// program's output until its condition holds, the program ends, the program
// stalls (writes nothing for the stall limit), or the time is up.

#include <algorithm>

namespace lpt::pty {

namespace {

constexpr std::size_t kOutputTailShown = 800;

}  // namespace

::testing::AssertionResult PtySession::wait_for_text(std::string_view text, Duration timeout) {
  const std::string wanted(text);
  return wait_until([&](const VirtualScreen& screen) { return screen.shows(wanted); },
                    "\"" + wanted + "\" on the screen", timeout);
}

::testing::AssertionResult PtySession::wait_for_row(int row, std::string_view text,
                                                    Duration timeout) {
  const std::string wanted(text);
  return wait_until([&](const VirtualScreen& screen) { return screen.row(row) == wanted; },
                    "row " + std::to_string(row) + " to be \"" + wanted + "\"", timeout);
}

::testing::AssertionResult PtySession::wait_for_rows(const std::vector<std::string>& rows,
                                                     int first_row, Duration timeout) {
  auto differing = [&](const VirtualScreen& screen) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int row = first_row + static_cast<int>(i);
      const std::string shown = row <= screen.rows() ? screen.row(row) : "(no such row)";
      if (shown != rows[i]) {
        out += "row " + std::to_string(row) + " expected \"" + escape_bytes(rows[i]) + "\"\n";
      }
    }
    return out;
  };
  ::testing::AssertionResult result =
      wait_until([&](const VirtualScreen& screen) { return differing(screen).empty(); },
                 "rows " + std::to_string(first_row) + " to " +
                     std::to_string(first_row + static_cast<int>(rows.size()) - 1) + " as expected",
                 timeout);
  if (!result) result << differing(screen_);
  return result;
}

::testing::AssertionResult PtySession::wait_for_screen(const std::vector<std::string>& rows,
                                                       Duration timeout) {
  std::vector<std::string> whole = rows;
  whole.resize(std::max<std::size_t>(rows.size(), static_cast<std::size_t>(screen_.rows())));
  return wait_for_rows(whole, 1, timeout);
}

::testing::AssertionResult PtySession::wait_for_cursor(ScreenPosition position, Duration timeout) {
  return wait_until([&](const VirtualScreen& screen) { return screen.cursor() == position; },
                    "the cursor at row " + std::to_string(position.row) + " column " +
                        std::to_string(position.column),
                    timeout);
}

::testing::AssertionResult PtySession::wait_until(
    const std::function<bool(const VirtualScreen&)>& condition, std::string_view what,
    Duration timeout) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeout;
  for (;;) {
    if (condition(screen_)) return ::testing::AssertionSuccess();
    if (end_) return failure("the program ended before " + std::string(what));
    if (auto failed = wait_failed(what, started, deadline, timeout)) return *failed;
    pump(std::min(remaining(deadline), kPollSlice));
  }
}

std::optional<::testing::AssertionResult> PtySession::wait_failed(std::string_view what,
                                                                  Clock::time_point started,
                                                                  Clock::time_point deadline,
                                                                  Duration timeout) const {
  const Clock::time_point now = Clock::now();
  if (now >= deadline) {
    return failure("timed out after " + std::to_string(timeout.count()) + " ms waiting for " +
                   std::string(what));
  }
  // Silence before the wait began counts from its start: the test may
  // have been busy meanwhile.
  const Clock::time_point quiet_since = std::max(last_output_, started);
  if (now - quiet_since >= stall_limit_) {
    return failure("the program stopped progressing: nothing written for " +
                   std::to_string(stall_limit_.count()) + " ms while waiting for " +
                   std::string(what));
  }
  return std::nullopt;
}

::testing::AssertionResult PtySession::wait_for_exit(Duration timeout) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeout;
  while (!end_) {
    if (auto failed = wait_failed("the program to end", started, deadline, timeout)) {
      return *failed;
    }
    pump(std::min(remaining(deadline), kPollSlice));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PtySession::exits_with(ProgramEnd expected, Duration timeout) {
  ::testing::AssertionResult ended = wait_for_exit(timeout);
  if (!ended) return ended;
  if (*end_ == expected) return ::testing::AssertionSuccess();
  return failure("expected " + expected.describe() + ", got " + end_->describe());
}

std::string PtySession::describe() const {
  std::string out = screen_.dump();
  out += end_ ? "program ended: " + end_->describe() + "\n" : "program still running\n";
  const std::size_t start =
      output_.size() > kOutputTailShown ? output_.size() - kOutputTailShown : 0;
  out += "output" + std::string(start > 0 ? " (last bytes)" : "") + ": " +
         escape_bytes(std::string_view(output_).substr(start)) + "\n";
  return out;
}

::testing::AssertionResult PtySession::failure(std::string_view what) const {
  return ::testing::AssertionFailure() << what << "\n" << describe();
}

}  // namespace lpt::pty

#pragma once
// A program running on a pseudo-terminal, its screen read through libvterm.
//
// The session owns the child: the destructor kills it if it is still
// running. Waits poll the master side and feed everything the program
// writes to the VirtualScreen, so a program never blocks on a full terminal
// while the test waits. Every wait ends after its timeout and then fails
// with the screen in the message.
//
//   PtySession session(ProgramSpec(driver, {"line", "READY"}));
//   ASSERT_TRUE(session.wait_for_row(1, "READY"));
//   EXPECT_TRUE(session.exits_with(ProgramEnd::exited(0)));

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty/child_process.h"
#include "pty/terminal_modes.h"
#include "pty/unique_fd.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {

/// Where the program's standard input comes from.
enum class InputSource {
  Terminal,  // the pseudo-terminal: keys sent with send()
  DevNull,   // /dev/null: input at its end from the start
  Pipe,      // a pipe: bytes sent with send_input(), ended by close_input()
};

struct TerminalOptions {
  int rows = 24;
  int columns = 80;
  InputSource input = InputSource::Terminal;
  /// Empty: standard output is the terminal. Otherwise it goes to this file
  /// (created or truncated); standard error stays on the terminal.
  std::string output_file;
  /// Keep the child from starting the program until release(): keys sent
  /// before then wait in the terminal, typed before the program ran.
  bool start_held = false;

  TerminalOptions& with_size(int terminal_rows, int terminal_columns) {
    rows = terminal_rows;
    columns = terminal_columns;
    return *this;
  }
  TerminalOptions& with_input(InputSource source) {
    input = source;
    return *this;
  }
  TerminalOptions& with_output_file(std::string path) {
    output_file = std::move(path);
    return *this;
  }
  TerminalOptions& held() {
    start_held = true;
    return *this;
  }
};

class PtySession {
 public:
  /// Starts `program` on a new pseudo-terminal of the given size. The
  /// terminal's settings are recorded (modes_before()) before the program
  /// runs. Throws std::system_error when the terminal or the child cannot
  /// be made.
  explicit PtySession(const ProgramSpec& program, const TerminalOptions& options = {});
  /// Kills the program with SIGKILL if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Lets a child started with start_held run the program; no effect after.
  void release();

  /// Writes `bytes` to the terminal, as if typed (keys, Ctrl+C as "\x03").
  void send(std::string_view bytes);
  /// For InputSource::Pipe: writes `bytes` to the program's standard input.
  void send_input(std::string_view bytes);
  /// For InputSource::Pipe: ends the program's standard input.
  void close_input();
  /// Sends `signal_number` to the program (the process itself).
  void signal(int signal_number);
  /// Closes the terminal's master side, as when a terminal window or an ssh
  /// connection goes away: the kernel hangs the terminal up (SIGHUP to the
  /// program, then end of input and EIO on writes). Nothing more is read;
  /// the screen keeps what was read before.
  void hang_up();
  /// Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int columns);

  /// Feeds `bytes` to the screen as if a later program (the shell) wrote
  /// them: shows the state this program left the terminal in, such as its
  /// scrolling region or autowrap.
  void write_to_screen(std::string_view bytes) { screen_.feed(bytes); }

  /// Reads what the program writes for `duration` (to let output settle, or
  /// to see that nothing more comes).
  void pump_for(Duration duration);

  /// A wait fails once the program has written nothing for this long (the
  /// run has stopped progressing), before its own timeout; kStallLimit
  /// unless set. A run that is silent for longer on purpose sets more.
  void set_stall_limit(Duration limit) { stall_limit_ = limit; }
  /// Longer than any silence of a run that goes on: the progress rows
  /// change every 256 bytes, the longest pause (the wait before the file)
  /// is under a second, and a sanitizer build is some five times slower.
  static constexpr Duration kStallLimit{8000};

  /// Waits until some row shows `text`.
  ::testing::AssertionResult wait_for_text(std::string_view text,
                                           Duration timeout = kDefaultTimeout);
  /// Waits until row `row` (trailing blanks dropped) equals `text`.
  ::testing::AssertionResult wait_for_row(int row, std::string_view text,
                                          Duration timeout = kDefaultTimeout);
  /// Waits until rows `first_row` onwards equal `rows` (trailing blanks
  /// dropped), one text a row; the failure lists the rows that differ.
  ::testing::AssertionResult wait_for_rows(const std::vector<std::string>& rows, int first_row = 1,
                                           Duration timeout = kDefaultTimeout);
  /// Waits until the whole screen equals `rows`, the rows after them blank.
  ::testing::AssertionResult wait_for_screen(const std::vector<std::string>& rows,
                                             Duration timeout = kDefaultTimeout);
  /// Waits until the cursor is at `position`.
  ::testing::AssertionResult wait_for_cursor(ScreenPosition position,
                                             Duration timeout = kDefaultTimeout);
  /// Waits until `condition` holds for the screen; `what` names it in the
  /// failure message. Every wait fails early when the program stalls
  /// (set_stall_limit).
  ::testing::AssertionResult wait_until(const std::function<bool(const VirtualScreen&)>& condition,
                                        std::string_view what, Duration timeout = kDefaultTimeout);
  /// Waits until the program has ended and all it wrote has been read.
  ::testing::AssertionResult wait_for_exit(Duration timeout = kDefaultTimeout);
  /// wait_for_exit, then the way it ended must equal `expected`.
  ::testing::AssertionResult exits_with(ProgramEnd expected, Duration timeout = kDefaultTimeout);

  /// The screen as it stands after the last read.
  const VirtualScreen& screen() const { return screen_; }
  std::string row(int row) const { return screen_.row(row); }
  char32_t code_point(int row, int column) const { return screen_.code_point(row, column); }
  ScreenPosition cursor() const { return screen_.cursor(); }
  /// Every byte the program wrote to the terminal so far.
  const std::string& output() const { return output_; }
  /// How the program ended, once a wait has seen it end.
  const std::optional<ProgramEnd>& end() const { return end_; }
  pid_t pid() const { return pid_; }

  /// The terminal's settings now, as the program sees them.
  TerminalModes modes_now() const;
  /// The settings recorded before the program started.
  const TerminalModes& modes_before() const { return modes_before_; }
  /// The settings recorded as soon as the program was seen to end; empty
  /// before that.
  const std::optional<TerminalModes>& modes_after() const { return modes_after_; }

  /// Screen dump, how the program ended (if it did) and the tail of the raw
  /// output with control bytes escaped: for failure messages.
  std::string describe() const;

 private:
  using Clock = std::chrono::steady_clock;
  /// The longest one poll of a wait lasts before it looks again.
  static constexpr Duration kPollSlice{50};
  /// The time left until `deadline`; zero once it has passed.
  static Duration remaining(Clock::time_point deadline);

  /// Reads output for at most `wait` and reaps the child if it ended.
  void pump(Duration wait);
  /// Reads whatever the master has now; notes when the slave side is gone.
  void read_available();
  /// Writes all of `bytes` to `fd` (non-blocking), reading the program's
  /// output while `fd` is full. Throws after the default timeout.
  void write_fully(int fd, std::string_view bytes, std::string_view what);
  /// Once the program has ended: reads until the slave side is gone, no
  /// output comes for a while, or kDrainLimit has passed.
  void drain_after_exit();
  ::testing::AssertionResult failure(std::string_view what) const;
  /// The failure of a wait for `what` that began at `started`: it timed out
  /// at `deadline`, or the program wrote nothing for the stall limit; none
  /// while neither happened.
  std::optional<::testing::AssertionResult> wait_failed(std::string_view what,
                                                        Clock::time_point started,
                                                        Clock::time_point deadline,
                                                        Duration timeout) const;

  VirtualScreen screen_;
  UniqueFd master_;
  pid_t pid_ = -1;
  /// Write end of the pipe the child waits on before exec; empty once open.
  UniqueFd gate_;
  UniqueFd input_pipe_;
  bool slave_gone_ = false;
  std::string output_;
  /// When the program last wrote something (its start before that).
  Clock::time_point last_output_ = Clock::now();
  Duration stall_limit_ = kStallLimit;
  std::optional<ProgramEnd> end_;
  TerminalModes modes_before_;
  std::optional<TerminalModes> modes_after_;
};

/// `bytes` with control bytes and bytes of 0x80 or more written as \xNN.
std::string escape_bytes(std::string_view bytes);

}  // namespace lpt::pty

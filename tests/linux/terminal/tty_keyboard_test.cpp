/*
 * Feeds bytes to a TtyKeyboard and checks the keys it hands back. One fixture uses a pipe, which
 * is not interactive and can reach its end; the other uses a pseudo-terminal, where echo, line
 * buffering and signal keys matter too. Most tests write raw bytes on one end, then call poll_key
 * or wait_key on the other, and an empty string stands for no key. Timing matters because a lone
 * ESC byte and the start of an escape sequence look alike until the timeout passes.
 */
#include "platform/linux/terminal/tty_keyboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace lpt {
namespace {

using namespace std::chrono_literals;

// A failed ASSERT returns from this helper only, so the calling test records the failure and
// carries on.
void write_all(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

/// A pipe whose read end plays standard input.
class PipeInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    close_writer();
  }
  int reader() const { return fds_[0]; }
  void type(const std::string& bytes) { write_all(fds_[1], bytes); }
  // The -1 marks the writer as closed, so TearDown can call this again after a test has ended the
  // input early without closing a reused descriptor number.
  void close_writer() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(PipeInput, KeysComeOnePerPollInTheOrderTyped) {
  TtyKeyboard keyboard(reader());
  EXPECT_FALSE(keyboard.is_interactive());
  EXPECT_EQ(keyboard.poll_key(), "");  // nothing typed: returns at once
  // Eleven bytes in one write make five keys: the arrow takes three bytes and F5 takes five.
  type("ab\x1b[Ac\x1b[15~");
  EXPECT_EQ(keyboard.poll_key(), "a");
  EXPECT_EQ(keyboard.poll_key(), "b");
  EXPECT_EQ(keyboard.poll_key(), extended_key(ScanCode::Up));
  EXPECT_EQ(keyboard.poll_key(), "c");
  EXPECT_EQ(keyboard.wait_key(), extended_key(ScanCode::F5));
  EXPECT_EQ(keyboard.poll_key(), "");
}

TEST_F(PipeInput, LoneEscIsTheEscKeyAndAnArrowIsNot) {
  TtyKeyboard keyboard(reader());
  type(kEscKey);
  EXPECT_EQ(keyboard.poll_key(), kEscKey);  // within the same poll, after the timeout
  type("\x1b[D");
  EXPECT_EQ(keyboard.poll_key(), extended_key(ScanCode::Left));
  // The second ESC does not join the first into a sequence, so two bytes give two keys.
  type("\x1b\x1b");
  EXPECT_EQ(keyboard.wait_key(), kEscKey);
  EXPECT_EQ(keyboard.wait_key(), kEscKey);
  EXPECT_EQ(keyboard.poll_key(), "");
}

TEST_F(PipeInput, SequenceSplitAcrossTwoWritesWithinTheTimeoutIsOneKey) {
  // A generous timeout: the point is the split, not the clock.
  TtyKeyboard keyboard(reader(), 2000ms);
  type("\x1b[");
  // The rest must arrive while poll_key is already waiting on the unfinished sequence, hence a
  // second thread.
  std::thread rest([this] {
    std::this_thread::sleep_for(20ms);
    type("B");
  });
  EXPECT_EQ(keyboard.poll_key(), extended_key(ScanCode::Down));
  rest.join();

  // This split falls right after ESC, where the bytes so far could still be the Esc key.
  type("\x1b");
  std::thread tail([this] {
    std::this_thread::sleep_for(20ms);
    type("OQ");
  });
  EXPECT_EQ(keyboard.wait_key(), extended_key(ScanCode::F2));
  tail.join();
}

TEST_F(PipeInput, EscFollowedLaterThanTheTimeoutIsEscThenTheByte) {
  TtyKeyboard keyboard(reader(), 1ms);
  type(kEscKey);
  EXPECT_EQ(keyboard.poll_key(), kEscKey);
  type("[");
  EXPECT_EQ(keyboard.wait_key(), "[");
}

TEST_F(PipeInput, EndOfInputEndsEveryWait) {
  TtyKeyboard keyboard(reader());
  type("x\x1b");
  // A pipe still delivers its buffered bytes after the writer closes, so both keys come before the
  // end is seen.
  close_writer();
  EXPECT_FALSE(keyboard.input_ended());
  EXPECT_EQ(keyboard.wait_key(), "x");
  EXPECT_FALSE(keyboard.input_ended()) << "an ESC still waits";
  EXPECT_EQ(keyboard.wait_key(), kEscKey);  // the last ESC is not lost
  for (int again = 0; again < 3; ++again) {
    EXPECT_TRUE(keyboard.input_ended());
    EXPECT_EQ(keyboard.wait_key(), "");
    EXPECT_EQ(keyboard.poll_key(), "");
  }
}

TEST_F(PipeInput, SequenceCutShortByEndOfInputIsOneUnknownKey) {
  TtyKeyboard keyboard(reader());
  // The sequence lacks its final byte; its five bytes become one key, not Esc followed by four
  // characters.
  type("\x1b[1;5");
  close_writer();
  EXPECT_EQ(keyboard.wait_key(), extended_key(ScanCode::Unknown));
  EXPECT_EQ(keyboard.wait_key(), "");
}

TEST(TtyKeyboard, DevNullAndClosedDescriptorAreAtTheirEnd) {
  int null_fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  {
    // The inner scope destroys this keyboard while its descriptor is still open.
    TtyKeyboard keyboard(null_fd);
    EXPECT_EQ(keyboard.wait_key(), "");
    EXPECT_EQ(keyboard.poll_key(), "");
  }
  close(null_fd);
  TtyKeyboard closed(null_fd);  // no longer open: poll reports it invalid
  EXPECT_FALSE(closed.is_interactive());
  EXPECT_EQ(closed.wait_key(), "");
}

/// A pseudo-terminal: the test types on the master, the keyboard reads the
/// slave.
class PtyInput : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the
    // test process's controlling terminal.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  /// What the terminal has shown (its echo) within `limit`, stopping early
  /// once `wanted` appears.
  std::string screen_output(std::chrono::milliseconds limit, const std::string& wanted = "") {
    std::string shown;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd entry {
        master_, POLLIN, 0
      };
      if (poll(&entry, 1, 10) <= 0) continue;
      char bytes[64];
      ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) break;
      shown.append(bytes, static_cast<std::size_t>(count));
      // Searches all the text gathered so far, so a match split over two reads is found.
      if (!wanted.empty() && shown.find(wanted) != std::string::npos) break;
    }
    return shown;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyInput, KeysTypedBeforeAreKeptAndKeysComeWithoutEchoOrEnter) {
  write_all(master_, "ab");  // typed before the program set the terminal up
  // Seeing the echo shows the terminal took in both bytes before the keyboard changes its
  // settings.
  screen_output(200ms, "ab");
  TtyKeyboard keyboard(slave_);
  EXPECT_TRUE(keyboard.is_interactive());
  EXPECT_EQ(keyboard.wait_key(), "a");
  EXPECT_EQ(keyboard.wait_key(), "b");

  // Non-canonical: a single key is readable without Enter; no echo.
  write_all(master_,
            "\x1b[A"
            "c");
  EXPECT_EQ(keyboard.wait_key(), extended_key(ScanCode::Up));
  EXPECT_EQ(keyboard.wait_key(), "c");
  // No early stop here: the absence of an echo shows only by listening for the full 100 ms.
  EXPECT_EQ(screen_output(100ms).find('c'), std::string::npos);

  // ISIG stays on: Ctrl+C is a signal for the terminal, not a key.
  write_all(master_, "\x03z");
  EXPECT_EQ(keyboard.wait_key(), "z");
}

TEST_F(PtyInput, TerminalEchoesAgainAfterTheKeyboardIsGone) {
  { TtyKeyboard keyboard(slave_); }
  write_all(master_, "q\n");
  // The 2000 ms is only an upper bound; the call returns once `q` is echoed.
  EXPECT_NE(screen_output(2000ms, "q").find('q'), std::string::npos);
}

}  // namespace
}  // namespace lpt

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/rig.h"
#include "fakes/scripted_device.h"
#include "fakes/status_check.h"
#include "upload/progress.h"
#include "upload/transfer.h"

namespace lpt {
namespace {

using testing::file_bytes;
using testing::MemoryFiles;
using testing::Rig;
using testing::ScriptedDevice;

TEST(ProgressPercentage, RoundsTheQuotientOnceToSinglePrecision) {
  struct Case {
    std::int64_t position, length;
    int shown;
  } cases[] = {
      {256, 1024, 25},      {256, 400, 63},  {1792, 2560, 69},          {2304, 2560, 89},
      {252672, 815071, 31}, {400, 400, 100}, {16777215, 16777215, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_percentage(c.position, c.length), c.shown) << c.position << "/" << c.length;
  }
}

/// A transfer of `bytes` as file "F.BIN" against `device`.
struct Transfer {
  explicit Transfer(std::vector<std::uint8_t> bytes) : rig(device, "F.BIN") {
    rig.files.add("F.BIN", std::move(bytes));
    EXPECT_TRUE(succeeded(rig.files.open_binary("F.BIN")));
  }
  ExitStatus run() {
    return rig.run([&] { transfer_file(rig.run_context); });
  }
  std::vector<std::string> progress_lines() const {
    std::vector<std::string> lines;
    for (const auto& l : rig.console.lines()) {
      if (l.find("% completed...") != std::string::npos) lines.push_back(l);
    }
    return lines;
  }

  ScriptedDevice device;
  Rig rig;
};

TEST(TransferFile, SendsEveryByteThenAClosingZeroWithProgressPoints) {
  struct Case {
    std::size_t size;
    std::vector<std::string> progress;
  } cases[] = {
      {0, {}},
      {1, {}},
      {2, {}},
      {255, {" 100% completed..."}},  // the closing exchange is the point
      {256, {" 100% completed..."}},
      {400, {" 63% completed..."}},
      {512, {" 50% completed...", " 100% completed..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Transfer t(file_bytes(c.size));
    EXPECT_EQ(t.run(), ExitStatus::Completed);
    std::vector<std::uint8_t> expected = file_bytes(c.size);
    expected.push_back(0x00);
    EXPECT_EQ(t.device.sent, expected);
    EXPECT_EQ(t.progress_lines(), c.progress);
    EXPECT_EQ(t.rig.delay.units_spent(), 27 * (c.size + 1) + 301 * c.progress.size());
    EXPECT_EQ(t.rig.keyboard.polls, static_cast<int>(c.progress.size()));
    EXPECT_EQ(t.rig.console.row_text(8), " 100% completed!");
    const auto& lines = t.rig.console.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 3, lines.end()),
        (std::vector<std::string>{" 100% completed!  ", "Now returning to command prompt...", ""}));
    EXPECT_FALSE(t.rig.files.any_open());
  }
}

TEST(TransferFile, TwentyFiveHundredSixtyBytesShowTheRoundedPercentages) {
  Transfer t(file_bytes(2560));
  EXPECT_EQ(t.run(), ExitStatus::Completed);
  std::vector<std::string> shown;
  for (const char* p : {"10", "20", "30", "40", "50", "60", "69", "80", "89", "100"}) {
    shown.push_back(std::string(" ") + p + "% completed...");
  }
  EXPECT_EQ(t.progress_lines(), shown);
  EXPECT_EQ(t.rig.console.row_text(9), "Now returning to command prompt...");
}

TEST(TransferFile, ReplyCheckSkipsOnlyTheStepThatLeavesPositionOne) {
  struct Case {
    std::size_t size;
    std::int64_t wrong_at;  // exchange answered wrongly
    ExitStatus status;
  } cases[] = {
      {0, 0, ExitStatus::CommunicationError},  // position stays 0: checked
      {1, 0, ExitStatus::Completed},           // both steps leave position 1
      {1, 1, ExitStatus::Completed},
      {2, 0, ExitStatus::Completed},  // the first reply is never compared
      {2, 1, ExitStatus::CommunicationError},
      {2, 2, ExitStatus::CommunicationError},  // the closing exchange too
      {600, 255, ExitStatus::CommunicationError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " wrong at " + std::to_string(c.wrong_at));
    Transfer t(file_bytes(c.size));
    t.device.reply = [&](std::int64_t n) {
      return static_cast<std::uint8_t>(n == c.wrong_at ? (n + 1) & 255 : n & 255);
    };
    EXPECT_EQ(t.run(), c.status);
    if (c.status == ExitStatus::CommunicationError) {
      EXPECT_EQ(t.device.exchanges, c.wrong_at + 1) << "nothing is sent after the wrong reply";
      const auto& lines = t.rig.console.lines();
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(
          std::vector<std::string>(lines.end() - 4, lines.end()),
          (std::vector<std::string>{
              "An error in the communication channel was detected. Please make sure the",
              "hardware is working and try again.", "Now returning to command prompt...", ""}));
      // A wrong reply at a progress point ends the run before its work.
      EXPECT_TRUE(t.progress_lines().empty());
      EXPECT_EQ(t.rig.keyboard.polls, 0);
    }
  }
}

TEST(TransferFile, EscIsTakenAtTheNextProgressPointBeforeItsPercentage) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::string>> typed;  // after exchange n
    int progress_lines_before_abort;
  } cases[] = {
      {{{10, kEscKey}}, 0},
      {{{300, kEscKey}}, 1},
      {{{10, "a"}, {20, kEscKey}}, 1},  // "a" is consumed at the first point
      {{{10, "a"}}, 4},                 // no ESC: the run completes
  };
  for (const Case& c : cases) {
    Transfer t(file_bytes(1024));
    t.device.on_byte = [&](std::int64_t n, std::uint8_t) {
      for (const auto& [at, key] : c.typed) {
        if (at == n) t.rig.keyboard.type(key);
      }
    };
    const ExitStatus status = t.run();
    EXPECT_EQ(static_cast<int>(t.progress_lines().size()), c.progress_lines_before_abort);
    if (c.progress_lines_before_abort == 4) {
      EXPECT_EQ(status, ExitStatus::Completed);
      continue;
    }
    EXPECT_EQ(status, ExitStatus::Aborted);
    const auto& lines = t.rig.console.lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"User abort!", "Now returning to command prompt...", ""}));
  }
}

TEST(TransferFile, FileThatShrinksWhileSentEndsThroughTheErrorReport) {
  Transfer t(file_bytes(1000));
  t.rig.files.after_read = [&](std::int64_t position) {
    if (position == 300) t.rig.files.entry("F.BIN").size = 500;
    if (position == 500) t.rig.files.entry("F.BIN").size = 400;
  };
  EXPECT_EQ(t.run(), ExitStatus::PlatformFailure);
  // Bytes 0 to 499 were real; the read at 500 found the end.
  EXPECT_EQ(t.device.exchanges, 500);
  // The report, broken at a blank before column 80.
  const auto& lines = t.rig.console.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{
                "Input past end of file (reading F.BIN: the file ended at byte 500 of 1000; it",
                "became shorter while it was sent)", "Hit any key to return to system"}));
}

TEST(TransferFile, FileThatGrowsWhileSentSendsTheClosingZeroThenEndsThroughTheErrorReport) {
  // Sizes whose closing reply is checked (0), never checked (1), an ordinary
  // step (300) and a progress point (511).
  struct Case {
    std::size_t size;
    std::vector<std::string> report;
  } cases[] = {
      {0,
       {"Path/File access error (reading F.BIN: the file reported size 0 but had content;",
        "none of it was sent)"}},
      {1,
       {"Path/File access error (reading F.BIN: the upload counted on 1 byte and found 3",
        "bytes; the file grew while it was sent)"}},
      {300,
       {"Path/File access error (reading F.BIN: the upload counted on 300 bytes and found",
        "302 bytes; the file grew while it was sent)"}},
      {511,
       {"Path/File access error (reading F.BIN: the upload counted on 511 bytes and found",
        "513 bytes; the file grew while it was sent)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Transfer t(file_bytes(c.size));
    MemoryFiles::Entry& file = t.rig.files.entry("F.BIN");
    // Two bytes appended right after the transfer has taken the length.
    t.rig.files.after_length = [&] {
      if (file.size != static_cast<std::int64_t>(c.size)) return;
      file.bytes.insert(file.bytes.end(), {0x7F, 0x7F});
      file.size += 2;
    };
    EXPECT_EQ(t.run(), ExitStatus::PlatformFailure);
    std::vector<std::uint8_t> expected = file_bytes(c.size);
    expected.push_back(0x00);
    EXPECT_EQ(t.device.sent, expected);
    const auto& lines = t.rig.console.lines();
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::string> tail = c.report;
    tail.push_back("Hit any key to return to system");
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);
  }
}

TEST(TransferFile, AFileOfSizeZeroWithContentIsToldAfterTheClosingZero) {
  // As /proc/cpuinfo: a length of 0, and bytes for whoever reads.
  Transfer t({});
  MemoryFiles::Entry& file = t.rig.files.entry("F.BIN");
  file.bytes = file_bytes(5000);
  file.size = 5000;
  file.reported_size = 0;
  EXPECT_EQ(t.run(), ExitStatus::PlatformFailure);
  EXPECT_EQ(t.device.sent, std::vector<std::uint8_t>{0x00});
  EXPECT_NE(t.rig.console.lines().end()[-3].find("reported size 0 but had content"),
            std::string::npos);
}

TEST(TransferFile, CountsEveryStepOfFilesPastSinglePrecision) {
  // 16,777,216 + 1 cannot be told from 16,777,216 in single precision.
  constexpr std::int64_t size = 16777216 + 3;
  ScriptedDevice device;
  device.keep_bytes = false;
  std::uint8_t last = 0xAA;
  device.on_byte = [&](std::int64_t, std::uint8_t byte) { last = byte; };
  Rig rig(device, "BIG.BIN");
  rig.files.add_generated("BIG.BIN", size,
                          [](std::int64_t p) { return static_cast<std::uint8_t>(p | 1); });
  ASSERT_TRUE(succeeded(rig.files.open_binary("BIG.BIN")));
  EXPECT_EQ(rig.run([&] { transfer_file(rig.run_context); }), ExitStatus::Completed);
  EXPECT_EQ(device.exchanges, size + 1);
  EXPECT_EQ(last, 0x00);
}

/// A transfer through an adapter that takes `window` exchanges a stream,
/// with the scripted device behind it.
struct WindowedTransfer {
  WindowedTransfer(std::vector<std::uint8_t> bytes, std::size_t window) : rig(adapter, "F.BIN") {
    adapter.plays = true;
    adapter.window = window;
    adapter.target = &device;
    rig.files.add("F.BIN", std::move(bytes));
    EXPECT_TRUE(succeeded(rig.files.open_binary("F.BIN")));
  }
  ExitStatus run() {
    return rig.run([&] { transfer_file(rig.run_context); });
  }

  ScriptedDevice device;
  testing::FakePort adapter;
  Rig rig;
};

TEST(TransferFile, AWindowPlaysStreamsThatEndAtEachProgressPointAndAtTheClosingZero) {
  struct Case {
    std::size_t size, window;
    std::vector<std::size_t> streams;  // a stream of one is a single play
    std::size_t plays;                 // streams and single plays
  } cases[] = {
      {600, 1, {}, 601},
      {600, 100, {100, 100, 56, 100, 100, 56, 89}, 7},
      {600, 256, {256, 256, 89}, 3},
      {254, 300, {255}, 1},  // no more than the file and its closing exchange
      {2, 2, {2}, 2},        // the closing exchange alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, window " + std::to_string(c.window));
    WindowedTransfer t(file_bytes(c.size), c.window);
    EXPECT_EQ(t.run(), ExitStatus::Completed);
    std::vector<std::uint8_t> expected = file_bytes(c.size);
    expected.push_back(0x00);
    EXPECT_EQ(t.device.sent, expected);
    EXPECT_EQ(t.adapter.streams, c.streams);
    // One signal check a stream, one each unit of the pauses, and the 16
    // units that time the unit before the first play.
    const std::size_t points = (c.size + 1) / 256;
    EXPECT_EQ(t.rig.signals.checks, static_cast<std::int64_t>(c.plays + 301 * points + 16));
    EXPECT_EQ(t.rig.console.row_text(8), " 100% completed!");
  }
}

TEST(TransferFile, EachExchangeOfAWindowIsCheckedAtTheFilePositionOfItsOwnRead) {
  struct Case {
    std::size_t size, window;
    std::int64_t wrong_at;
    ExitStatus status;
    std::int64_t exchanges;  // that reached the device
  } cases[] = {
      // The first reply of a file of two or more leaves position 1: never
      // compared, though the file is further on when it comes back.
      {2, 8, 0, ExitStatus::Completed, 3},
      {600, 64, 0, ExitStatus::Completed, 601},
      {1, 8, 1, ExitStatus::Completed, 2},
      // A wrong reply ends the run at its own exchange, after the rest of
      // its stream has reached the wire.
      {600, 64, 10, ExitStatus::CommunicationError, 64},
      {600, 64, 63, ExitStatus::CommunicationError, 64},
      {600, 64, 64, ExitStatus::CommunicationError, 128},
      {600, 100, 255, ExitStatus::CommunicationError, 256},
      {600, 100, 600, ExitStatus::CommunicationError, 601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, window " + std::to_string(c.window) +
                 ", wrong at " + std::to_string(c.wrong_at));
    WindowedTransfer t(file_bytes(c.size), c.window);
    t.device.reply = [&](std::int64_t n) {
      return static_cast<std::uint8_t>(n == c.wrong_at ? (n + 1) & 255 : n & 255);
    };
    EXPECT_EQ(t.run(), c.status);
    EXPECT_EQ(t.device.exchanges, c.exchanges);
    if (c.status != ExitStatus::CommunicationError) continue;
    const auto& lines = t.rig.console.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.end()[-4],
              "An error in the communication channel was detected. Please make sure the");
    EXPECT_TRUE(t.rig.console.row_text(8).empty() || c.wrong_at >= 255);
    // Where it happened, for the trace and for standard error.
    ASSERT_EQ(t.adapter.notes.size(), 1u);
    EXPECT_EQ(t.adapter.notes[0], t.rig.termination.note());
    const std::string exchange = "exchange " + std::to_string(c.wrong_at + 1) + " of 601 (";
    EXPECT_NE(t.adapter.notes[0].find(exchange), std::string::npos) << t.adapter.notes[0];
  }
}

TEST(TransferFile, AWrongReplyIsToldWithItsExchangeOffsetAndBothReplies) {
  struct Case {
    std::size_t size;
    std::int64_t wrong_at;
    std::string note;
  } cases[] = {
      {600, 5,
       "communication error at exchange 6 of 601 (byte offset 5 in the file): reply expected 5 "
       "(0x05), received 6 (0x06)"},
      {600, 600,
       "communication error at exchange 601 of 601 (the closing 0x00 after the file's 600 bytes): "
       "reply expected 88 (0x58), received 89 (0x59)"},
  };
  for (const Case& c : cases) {
    Transfer t(file_bytes(c.size));
    t.device.reply = [&](std::int64_t n) {
      return static_cast<std::uint8_t>(n == c.wrong_at ? (n + 1) & 255 : n & 255);
    };
    EXPECT_EQ(t.run(), ExitStatus::CommunicationError);
    EXPECT_EQ(t.rig.termination.note(), c.note);
  }
}

TEST(TransferFile, AWindowKeepsEscAndTheShrinkCheckAtTheSameByteAsOneAtATime) {
  for (const std::size_t window : {1u, 7u, 256u}) {
    SCOPED_TRACE(window);
    {
      WindowedTransfer t(file_bytes(1024), window);
      t.device.on_byte = [&](std::int64_t n, std::uint8_t) {
        if (n == 10) t.rig.keyboard.type(kEscKey);
      };
      EXPECT_EQ(t.run(), ExitStatus::Aborted);
      EXPECT_EQ(t.device.exchanges, 256);
    }
    {
      WindowedTransfer t(file_bytes(1000), window);
      t.rig.files.after_read = [&](std::int64_t position) {
        if (position == 300) t.rig.files.entry("F.BIN").size = 500;
      };
      EXPECT_EQ(t.run(), ExitStatus::PlatformFailure);
      // Bytes 0 to 499 were real and sent; the read at 500 found the end.
      EXPECT_EQ(t.device.exchanges, 500);
      EXPECT_EQ(t.device.sent, file_bytes(500));
    }
  }
}

}  // namespace
}  // namespace lpt

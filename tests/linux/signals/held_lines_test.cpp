// HeldLines, the one place that lowers, parks and restores an adapter's
// lines: over a recording adapter, at the end, at the last resort and
// around a stop.

#include "platform/linux/signals/held_lines.h"
#include "fakes/status_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/stopped_child.h"
#include "platform/linux/signals/emergency.h"

namespace lpt {
namespace {

/// Logs "drive N", "let go" and "take back"; each answers as set.
struct RecordingRaw final : HeldLines::Raw {
  bool drive(std::uint8_t value) noexcept override {
    log.push_back("drive " + std::to_string(value));
    return drives;
  }
  bool let_go() noexcept override {
    log.push_back("let go");
    return lets_go;
  }
  bool take_back() noexcept override {
    log.push_back("take back");
    return takes_back;
  }
  std::vector<std::string> log;
  bool drives = true, lets_go = true, takes_back = true;
};

using Log = std::vector<std::string>;

TEST(HeldLines, TheEndAndTheLastResortLowerOnlyWhatAWriteLeftHigh) {
  struct Case {
    const char* what;
    std::uint8_t last;  // the last value recorded
    bool drives, lets_go;
    Log at_end;  // what the end (or the last resort) does
    Log again;   // what a second end does after it
  } cases[] = {
      {"left low: nothing to write", 0, true, true, {"let go"}, {}},
      {"left high: lowered, then let go", 3, true, true, {"drive 0", "let go"}, {}},
      {"the lowering refused: let go all the same", 2, false, true, {"drive 0", "let go"}, {}},
      {"nothing to let go: held on, and lowered again only if not yet",
       2,
       true,
       false,
       {"drive 0", "let go"},
       {"let go"}},
      {"neither: tried again", 2, false, false, {"drive 0", "let go"}, {"drive 0", "let go"}},
  };
  for (const bool last_resort : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (last_resort ? ", at the last resort" : ", at the end"));
      RecordingRaw raw;
      raw.drives = c.drives;
      raw.lets_go = c.lets_go;
      HeldLines lines(raw);
      ASSERT_TRUE(succeeded(lines.start("the test adapter")));
      EXPECT_TRUE(lines.held());
      lines.recording(c.last);
      if (last_resort) {
        run_emergency_actions();
      } else {
        lines.finish();
      }
      EXPECT_EQ(raw.log, c.at_end);
      // The end lets go for good; the last resort holds on to an adapter
      // with nothing to give back, and the end after it tries again.
      EXPECT_EQ(lines.held(), last_resort && !c.lets_go);
      raw.log.clear();
      lines.finish();
      EXPECT_EQ(raw.log, last_resort ? c.again : Log{});
    }
  }
}

TEST(HeldLines, NotStartedNothingIsTouched) {
  RecordingRaw raw;
  {
    HeldLines lines(raw);
    lines.recording(3);
    lines.finish();
    EXPECT_FALSE(lines.held());
  }
  EXPECT_TRUE(raw.log.empty());
}

TEST(HeldLines, AStopParksTheLinesAndTheContinueDrivesThemAgainUnlessRefused) {
  for (const bool takes_back : {true, false}) {
    SCOPED_TRACE(takes_back ? "taken back" : "taking back refused");
    RecordingRaw raw;
    raw.takes_back = takes_back;
    HeldLines lines(raw);
    // In a child that is stopped and continued between the two parts; the
    // second checks what the stop and the continue did.
    EXPECT_TRUE(testing::passes_across_stop_and_continue(
        [&] {
          if (!lines.start("the test adapter").ok()) return false;
          lines.recording(2);
          return true;
        },
        [&] {
          const Log expected = takes_back ? Log{"drive 0", "let go", "take back", "drive 2"}
                                          : Log{"drive 0", "let go", "take back"};
          const bool ok = raw.log == expected && lines.held() == takes_back;
          lines.finish();
          return ok;
        }));
  }
}

}  // namespace
}  // namespace lpt

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/rig.h"
#include "link/bring_up.h"
#include "platform/port.h"
#include "upload/bring_up_screen.h"

namespace lpt {
namespace {

using testing::FakePort;
using testing::Rig;

/// A port whose device answers exchange n (eight status reads each) with
/// replies[n], and 0 once the list is used up.
struct AnsweringPort {
  explicit AnsweringPort(std::vector<std::uint8_t> answers) : replies(std::move(answers)) {
    port.status = [this](int read) {
      const std::size_t exchange = static_cast<std::size_t>(read / 8);
      if (read % 8 == 0 && on_exchange) on_exchange(exchange);
      const std::uint8_t reply = exchange < this->replies.size() ? this->replies[exchange] : 0;
      return static_cast<std::uint8_t>(((reply >> (7 - read % 8)) & 1) ? pins::kDataIn : 0);
    };
  }
  int exchanges() const { return port.reads / 8; }

  FakePort port;
  std::vector<std::uint8_t> replies;
  std::function<void(std::size_t)> on_exchange;
};

const std::vector<std::uint8_t> kPulse = {0, 2, 0};
const std::vector<std::uint8_t> kA0 = {1, 3, 1, 0, 2, 0, 1, 3, 1, 0, 2, 0,
                                       0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0};

std::vector<std::uint8_t> writes_for_attempts(int exchanged, bool last_pulse_only = false) {
  std::vector<std::uint8_t> w = {8};
  for (int i = 0; i < exchanged; ++i) {
    w.insert(w.end(), kPulse.begin(), kPulse.end());
    w.insert(w.end(), kA0.begin(), kA0.end());
  }
  if (last_pulse_only) w.insert(w.end(), kPulse.begin(), kPulse.end());
  return w;
}

/// Row 4's bracket bar once `attempts` (0 to 8) have begun: a dot for each.
std::string bracket_bar(int attempts) {
  const auto dots = static_cast<std::size_t>(attempts);
  return std::string("[").append(dots, '.').append(8 - dots, ' ').append("]");
}

TEST(BringUp, DeviceAnsweringAtOnceLinksAfterOneExchange) {
  AnsweringPort device({0x80});
  Rig rig(device.port);
  std::string bar_during_exchange;
  device.on_exchange = [&](std::size_t) {
    bar_during_exchange = rig.console.row(4).substr(26, 11);
  };

  bring_up_on_screen(rig.run_context);

  EXPECT_EQ(device.exchanges(), 1);
  EXPECT_EQ(bar_during_exchange, " [.       ]");
  EXPECT_EQ(device.port.writes, writes_for_attempts(1));
  EXPECT_EQ(rig.console.row_text(1), "Initializing parallel port...");
  EXPECT_EQ(rig.console.row_text(2), "Calculating Bogus IPS...");
  EXPECT_EQ(rig.console.row_text(3), " \xFE Bogus IPS count: 0K");
  EXPECT_EQ(rig.console.row_text(4), "Initialising uplink daemon [........]");
  EXPECT_EQ(rig.console.row(4)[26], ' ');  // column 27 is never written
  EXPECT_EQ(rig.console.row_text(5), " \xFE Uplink established.");
  EXPECT_EQ(rig.console.cursor_row(), 6);
  EXPECT_EQ(rig.console.cursor_column(), 1);
  EXPECT_EQ(rig.keyboard.polls, 1);
}

TEST(BringUp, SilentDeviceFailsAfterEightExchangesAndWaitsForAKey) {
  AnsweringPort device({});
  Rig rig(device.port);
  const ExitStatus status = rig.run([&] { bring_up_on_screen(rig.run_context); });

  EXPECT_EQ(status, ExitStatus::LinkFailed);
  EXPECT_EQ(device.exchanges(), 8);
  EXPECT_EQ(device.port.writes, writes_for_attempts(8));
  EXPECT_EQ(rig.console.row_text(4), "Initialising uplink daemon [........]");
  EXPECT_EQ(rig.console.row_text(5), " ! Failed to initialise link. Check the hardware.");
  EXPECT_EQ(rig.console.row_text(6), "");
  EXPECT_EQ(rig.keyboard.waits, 1);
  // The bar is drawn once per attempt and not again after the eighth.
  EXPECT_EQ(std::count(rig.console.log().begin(), rig.console.log().end(), "<locate 4,28>"), 8);
}

TEST(BringUp, KeyWaitingAtTheFailureEndsTheWaitAndIsTaken) {
  AnsweringPort device({});
  Rig rig(device.port);
  for (int i = 0; i < 9; ++i) rig.keyboard.type("x");  // eight polls take eight
  EXPECT_EQ(rig.run([&] { bring_up_on_screen(rig.run_context); }), ExitStatus::LinkFailed);
  EXPECT_EQ(rig.keyboard.waiting(), 0u);
}

TEST(BringUp, EscEndsTheRunAtAnAttemptsPollBeforeItsExchange) {
  struct Case {
    std::vector<std::string> typed;  // before the first poll
    int attempt;                     // whose poll takes the ESC
  } cases[] = {
      {{kEscKey}, 1},
      {{"x", kEscKey}, 2},
      {{std::string("\0H", 2), "a", kEscKey}, 3},  // an extended key is dropped too
      {{std::string("\x1b\x1b")}, 0},              // two characters: not ESC
  };
  for (const auto& c : cases) {
    AnsweringPort device({0x00, 0x00, 0x00, 0x80});
    Rig rig(device.port);
    for (const auto& key : c.typed) rig.keyboard.type(key);
    const ExitStatus status = rig.run([&] {
      bring_up_on_screen(rig.run_context);
      rig.termination.end_program(ExitStatus::Completed);
    });
    if (c.attempt == 0) {
      EXPECT_EQ(status, ExitStatus::Completed);
      continue;
    }
    EXPECT_EQ(status, ExitStatus::Aborted);
    EXPECT_EQ(device.exchanges(), c.attempt - 1);
    EXPECT_EQ(device.port.writes, writes_for_attempts(c.attempt - 1, true));
    EXPECT_EQ(rig.console.row(4).substr(27, 10), bracket_bar(c.attempt));
    EXPECT_EQ(rig.console.row_text(5), " ! Initialisation aborted.");
  }
}

TEST(BringUp, ReplyDifferingInAnyBitFailsTheAttempt) {
  AnsweringPort device({0xC0, 0x81, 0x00, 0xFF, 0x80});
  Rig rig(device.port);
  bring_up_on_screen(rig.run_context);
  EXPECT_EQ(device.exchanges(), 5);
  EXPECT_EQ(rig.console.row_text(5), " \xFE Uplink established.");
}

TEST(AttemptPause, RunsTwiceTheCountPlusOneSteps) {
  EXPECT_EQ(attempt_pause(0), 1);
  EXPECT_EQ(attempt_pause(3), 7);
  EXPECT_EQ(attempt_pause(100000), 200001);
  // 2^30 x 2 wraps to -2^31: the loop does not run.
  EXPECT_EQ(attempt_pause(1 << 30), 0);
}

/// The steps of the attempt pauses spent so far, as each step of the
/// bring-up is told.
class PauseSteps final : public BringUpSteps {
 public:
  explicit PauseSteps(const DelayUnit& delay) : delay_(delay) {}
  void starting() override {}
  void calibrating() override {}
  void calibrated(const CalibrationShown&) override {}
  void handshaking() override {}
  void attempt_starting(int) override { at_start.push_back(delay_.pause_steps_spent()); }
  bool abort_wanted() override {
    at_question.push_back(delay_.pause_steps_spent());
    return false;
  }
  std::vector<std::uint64_t> at_start, at_question;

 private:
  const DelayUnit& delay_;
};

TEST(BringUp, EveryAttemptSpendsItsPauseAfterThePulseBeforeTheQuestion) {
  struct Case {
    std::int32_t ips_count;
    std::uint64_t pause_steps;  // 2 x ips_count + 1
  } cases[] = {{0, 1}, {3000, 6001}, {250000, 500001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ips_count);
    AnsweringPort device({0x00, 0x00, 0x80});
    Rig rig(device.port);
    rig.delay.set_ips_count(c.ips_count);  // the rig's calibration adds no polls
    PauseSteps steps(rig.delay);
    EXPECT_EQ(bring_up_link(rig.link, rig.delay, rig.clock, steps), BringUpOutcome::Linked);
    ASSERT_EQ(steps.at_start.size(), 3u);
    ASSERT_EQ(steps.at_question.size(), 3u);
    for (std::size_t attempt = 0; attempt < 3; ++attempt) {
      EXPECT_EQ(steps.at_question[attempt] - steps.at_start[attempt], c.pause_steps)
          << "attempt " << attempt + 1;
    }
    EXPECT_EQ(rig.delay.pause_steps_spent(), 3 * c.pause_steps) << "none outside the attempts";
  }
}

TEST(BringUp, SpendsThreeDelayUnitsPerPulseAndTwentySevenPerExchange) {
  AnsweringPort device({0x00, 0x80});
  Rig rig(device.port);
  bring_up_on_screen(rig.run_context);
  EXPECT_EQ(rig.delay.units_spent(), 2u * (3 + 27));
}

}  // namespace
}  // namespace lpt

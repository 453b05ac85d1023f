// lptsend-probe's loopback check: what each kind of sample sequence is
// taken for, and the check over the FTDI adapter on a fake chip whose IN
// pin is wired to OUT, is not wired, or samples against the rule.

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_ftdi_chip.h"
#include "fakes/reporting_fakes.h"
#include "fakes/status_check.h"
#include "link/link_port.h"
#include "platform/linux/ftdi/ftdi_port.h"
#include "platform/linux/ftdi/ftdi_wiring.h"
#include "program/probe_loopback.h"
#include "program/probe_program.h"

namespace lpt {
namespace {

using testing::FakeFtdiChip;
using testing::SharedClock;

std::vector<bool> bits(const char* text) {
  std::vector<bool> read;
  for (const char* c = text; *c != '\0'; ++c) read.push_back(*c == '1');
  return read;
}

TEST(ProbeLoopback, EachSampleSequenceIsNamedForWhatItShows) {
  struct Case {
    const char* read;
    const char* verdict;
  };
  const std::vector<Case> cases = {
      {"10011101", "lined up: each sample holds the step the adapter takes it for"},
      {"00000000", "IN stayed low: OUT is not wired to IN"},
      {"11111111", "IN stayed high"},
      {"01100010", "inverted: one of out= and in= has a ~"},
      {"00111011", "one step ahead: each sample holds the next step"},
      {"01001110", "one step behind"},
      {"10100101", "IN does not follow OUT"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> rows = loopback_rows(bits(c.read));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::string("Loopback (OUT wired to IN): sent 10011101, IN read ") + c.read);
    EXPECT_NE(rows[1].find(c.verdict), std::string::npos) << rows[1];
    for (const std::string& row : rows) EXPECT_LT(row.size(), 80u) << row;
  }
}

struct LoopbackRig : testing::ReportingFakes {
  std::unique_ptr<Port> make(const std::string& text = "") {
    Result<FtdiOptions> options = parse_ftdi_options(text);
    chip.cable = options.value();
    return make_ftdi_port_on(options.value(), "ftdi", std::make_unique<FakeFtdiChip>(chip),
                             std::make_unique<SharedClock>(chip.now_ns));
  }
  FakeFtdiChip::State chip;
};

TEST(ProbeLoopback, OnAChipTheCheckShowsWhetherTheSamplesLineUp) {
  struct Case {
    bool wired;
    bool after_apply;
    const char* options;
    const char* verdict;
  };
  const std::vector<Case> cases = {
      {true, false, "", "lined up"},
      {true, false, "out=~0", "inverted"},
      {false, false, "", "IN stayed low"},
      {true, true, "", "one step ahead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    LoopbackRig rig;
    rig.chip.loopback = c.wired;
    rig.chip.samples_after_apply = c.after_apply;
    auto adapter = rig.make(c.options);
    LinkPort port(*adapter, rig.errors);
    port.write_data(pins::kClock);
    const std::vector<std::string> rows = run_loopback_check(port, pins::kClock);
    EXPECT_NE(rows[1].find(c.verdict), std::string::npos) << rows[0] << "\n" << rows[1];
    // One tick a step, the clock held high throughout, then the data back.
    ASSERT_GE(rig.chip.writes.size(), 3u);
    EXPECT_EQ(rig.chip.writes[1], 510) << "eight steps, the byte that samples the last, padding";
    const bool inverted = c.options[0] != '\0';
    for (std::size_t i = 0; i < kLoopbackSteps; ++i) {
      EXPECT_EQ((rig.chip.bytes[510 + i] & 0x01) != 0, kLoopbackPattern[i] != inverted) << i;
    }
    const std::uint8_t clock_pin = 0x02;
    for (std::uint8_t byte : rig.chip.bytes) EXPECT_EQ(byte & clock_pin, clock_pin);
    EXPECT_EQ(rig.chip.pins, rig.chip.bytes.back());
    EXPECT_EQ(rig.chip.bytes.back() & 0x01, c.options[0] == '\0' ? 0 : 1) << "data out as it was";
  }
}

bool shows(const testing::FakeConsole& console, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (console.row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(ProbeLoopback, TheProbeOverFtdiShowsTheCheckAndKeyLRepeatsIt) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "redirected");
    LoopbackRig rig;
    rig.console.interactive = live;
    rig.chip.loopback = true;
    auto adapter = rig.make();
    LinkPort port(*adapter, rig.errors);
    int pauses = 0;
    const ProbeWiring wiring = ftdi_wiring(FtdiOptions{});
    ProbeServices services{rig.console,
                           rig.keyboard,
                           port,
                           "ftdi",
                           [&] {
                             ++pauses;
                             if (pauses == 1) {
                               rig.chip.loopback = false;  // the wire taken off
                               rig.keyboard.type("l");
                             }
                             if (pauses == 2) rig.keyboard.type(kEscKey);
                           },
                           wiring};
    EXPECT_EQ(run_probe(services), ExitStatus::Completed);
    EXPECT_EQ(shows(rig.console, "lined up"), !live);
    EXPECT_EQ(shows(rig.console, "IN stayed low"), live) << "shown again after L";
    if (live) {
      EXPECT_TRUE(shows(rig.console, "L = loopback check"));
      EXPECT_TRUE(shows(rig.console, "bit 2 (ADBUS2/RTS#)  data in"));
    }
    EXPECT_TRUE(succeeded(adapter->release()));
  }
}

}  // namespace
}  // namespace lpt

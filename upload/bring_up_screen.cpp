#include "upload/bring_up_screen.h"

#include <string>

#include "link/bring_up.h"
#include "platform/console/text.h"

namespace lpt {

namespace {

constexpr int kBarSlots = 8;  // one per attempt
constexpr int kBarRow = 4;
constexpr int kBarColumn = 28;  // "[" here, dots from 29, "]" at 37

const std::string kLinkedLine = std::string(" ").append(kBlockGlyph).append(" Uplink established.");
constexpr const char* kFailedLine = " ! Failed to initialise link. Check the hardware.";
constexpr const char* kAbortedLine = " ! Initialisation aborted.";

class BringUpScreen final : public BringUpSteps {
 public:
  BringUpScreen(Console& console, Keyboard& keyboard) : console_(console), keyboard_(keyboard) {}

  void starting() override {
    console_.clear_screen();
    console_.print_line("Initializing parallel port...");
  }
  void calibrating() override { console_.print_line("Calculating Bogus IPS..."); }
  void calibrated(std::int32_t ips_count) override {
    console_.print_line(std::string(" ") + std::string(kBlockGlyph) + " Bogus IPS count:" +
                        trim_right(number_text(DelayUnit::displayed_count(ips_count))) + "K");
  }
  void handshaking() override { console_.print_line("Initialising uplink daemon"); }
  void attempt_starting(int number) override {
    console_.locate(kBarRow, kBarColumn);
    console_.print_line(std::string("[").append(repeat_char(kBarSlots, ' ')).append("]"));
    console_.locate(kBarRow, kBarColumn + 1);
    console_.print_line(repeat_char(number, '.'));
  }
  bool abort_wanted() override { return keyboard_.poll_key() == kEscKey; }

 private:
  Console& console_;
  Keyboard& keyboard_;
};

}  // namespace

void bring_up_on_screen(UploadRun& run) {
  Console& console = run.platform.console;
  BringUpScreen screen(console, run.platform.keyboard);
  switch (bring_up_link(run.link, run.delay, run.platform.clock, screen)) {
    case BringUpOutcome::Linked:
      console.locate(kBarRow, kBarColumn + 1);
      console.print_line(repeat_char(kBarSlots, '.'));
      console.print_line(kLinkedLine);
      return;
    case BringUpOutcome::Unanswered:
      console.print_line(kFailedLine);
      // Any key ends the wait; at the end of input no key can come, and the
      // run ends all the same.
      (void)run.platform.keyboard.wait_key();
      run.termination.end_program(ExitStatus::LinkFailed);
    case BringUpOutcome::Aborted:
      console.print_line(kAbortedLine);
      run.termination.end_program(ExitStatus::Aborted);
  }
}

}  // namespace lpt

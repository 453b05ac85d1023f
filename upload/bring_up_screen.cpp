#include "upload/bring_up_screen.h"

#include <algorithm>
#include <cstdio>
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
  void calibrated(const CalibrationShown& calibration) override {
    console_.print_line(std::string(" ") + std::string(kBlockGlyph) + " Bogus IPS count:" +
                        trim_right(number_text(DelayUnit::displayed_count(calibration.ips_count))) +
                        "K");
    // Each line under the count moves the handshake's row, and the bar
    // with it, down by one.
    if (calibration.set_unit_ns > 0) line_under_count(set_unit_line(calibration));
    if (calibration.short_unit_ns > 0) line_under_count(slow_clock_line(calibration));
    if (calibration.wrapped_unit_ns > 0) line_under_count(wrapped_count_line(calibration));
  }
  void handshaking() override { console_.print_line("Initialising uplink daemon"); }
  void attempt_starting(int number) override {
    console_.locate(bar_row_, kBarColumn);
    console_.print_line(std::string("[").append(repeat_char(kBarSlots, ' ')).append("]"));
    console_.locate(bar_row_, kBarColumn + 1);
    console_.print_line(repeat_char(number, '.'));
  }
  bool abort_wanted() override { return keyboard_.poll_key() == kEscKey; }

  /// The row below the bar's.
  int row_after_bar() const { return bar_row_ + 1; }

  /// Fills the bar: all eight dots.
  void linked() {
    console_.locate(bar_row_, kBarColumn + 1);
    console_.print_line(repeat_char(kBarSlots, '.'));
  }

 private:
  void line_under_count(const std::string& line) {
    console_.print_line(line);
    ++bar_row_;
  }

  /// " Delay unit: set to 25.000 us (LPTSEND_UNIT), 25.274 us as timed".
  static std::string set_unit_line(const CalibrationShown& calibration) {
    char text[96];
    const int length = std::snprintf(
        text, sizeof text, " Delay unit: set to %.3f us (LPTSEND_UNIT)",
        static_cast<double>(std::min<std::int64_t>(calibration.set_unit_ns, 99'999'999)) / 1000.0);
    if (calibration.set_unit_timed_ns > 0 && length > 0) {
      std::snprintf(
          text + length, sizeof text - static_cast<std::size_t>(length), ", %.3f us as timed",
          static_cast<double>(std::min<std::int64_t>(calibration.set_unit_timed_ns, 99'999'999)) /
              1000.0);
    }
    return text;
  }

  /// " ! Count over the line's range: delay unit 812.5 us".
  static std::string wrapped_count_line(const CalibrationShown& calibration) {
    char text[96];
    std::snprintf(
        text, sizeof text, " ! Count over the line's range: delay unit %.1f us",
        static_cast<double>(std::min<std::int64_t>(calibration.wrapped_unit_ns, 999'999'999)) /
            1000.0);
    return text;
  }

  /// " ! Slow clock (310 ns a read): delay unit only 1.7 us; set
  /// LPTSEND_UNIT=10us": at most 80 columns, whatever the figures.
  static std::string slow_clock_line(const CalibrationShown& calibration) {
    char text[96];
    std::snprintf(
        text, sizeof text,
        " ! Slow clock (%lld ns a read): delay unit only %.1f us; set "
        "LPTSEND_UNIT=10us",
        static_cast<long long>(std::min<std::int64_t>(calibration.slow_poll_ns, 99999)),
        static_cast<double>(std::min<std::int64_t>(calibration.short_unit_ns, 999999)) / 1000.0);
    return text;
  }

  Console& console_;
  Keyboard& keyboard_;
  int bar_row_ = kBarRow;
};

}  // namespace

int bring_up_on_screen(UploadRun& run) {
  Console& console = run.platform.console;
  BringUpScreen screen(console, run.platform.keyboard);
  switch (bring_up_link(run.link, run.delay, run.platform.clock, screen)) {
    case BringUpOutcome::Linked:
      screen.linked();
      console.print_line(kLinkedLine);
      return screen.row_after_bar() + 1;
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
  return 0;  // not reached: every outcome ends the run or returns above
}

}  // namespace lpt

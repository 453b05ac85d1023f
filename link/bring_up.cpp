#include "link/bring_up.h"

#include <string>

#include "link/pins.h"
#include "platform/text.h"

namespace lpt {

namespace {

constexpr int kMaxAttempts = 8;
constexpr std::int16_t kRequest = 0xA0;
constexpr float kExpectedReply = 128.0f;  // 0x80
constexpr std::int32_t kPauseFactor = 2;
constexpr int kBarRow = 4;
constexpr int kBarColumn = 28;  // "[" here, dots from 29, "]" at 37

const std::string kLinkedLine = std::string(" ").append(kBlockGlyph).append(" Uplink established.");
constexpr const char* kFailedLine = " ! Failed to initialise link. Check the hardware.";
constexpr const char* kAbortedLine = " ! Initialisation aborted.";

enum class AttemptOutcome { Linked, Unanswered };

AttemptOutcome handshake_attempt(Platform& platform, const DelayUnit& delay, Link& link,
                                 std::int16_t& attempt_number) {
  Console& console = platform.console;
  attempt_number = static_cast<std::int16_t>(attempt_number + 1);
  if (attempt_number == kMaxAttempts + 1) {
    console.print_line(kFailedLine);
    // Any key ends the wait; at the end of input no key can come, and the
    // run ends all the same.
    (void)platform.keyboard.wait_key();
    platform.termination.end_program(ExitStatus::LinkFailed);
  }

  console.locate(kBarRow, kBarColumn);
  std::string empty_bar = repeat_char(kMaxAttempts, ' ');
  empty_bar.insert(0, 1, '[');
  empty_bar.push_back(']');
  console.print_line(empty_bar);
  console.locate(kBarRow, kBarColumn + 1);
  console.print_line(repeat_char(attempt_number, '.'));

  // One lone clock pulse with data out low, each level held a delay unit.
  platform.port.port_out(data_port, 0);
  delay.delay_unit();
  platform.port.port_out(data_port, pins::kClock);
  delay.delay_unit();
  platform.port.port_out(data_port, 0);
  delay.delay_unit();

  attempt_pause(delay.ips_count());
  platform.signals.check_signals();

  if (platform.keyboard.poll_key() == kEscKey) {
    console.print_line(kAbortedLine);
    platform.termination.end_program(ExitStatus::Aborted);
  }

  std::int16_t request = kRequest;
  float reply = 0.0f;
  link.exchange_byte(request, reply);
  return reply == kExpectedReply ? AttemptOutcome::Linked : AttemptOutcome::Unanswered;
}

}  // namespace

std::int64_t attempt_pause(std::int32_t ips_count) {
  const double limit = static_cast<double>(static_cast<std::int32_t>(
      static_cast<std::uint32_t>(ips_count) * static_cast<std::uint32_t>(kPauseFactor)));
  // volatile: the steps are the pause; the compiler must run every one.
  volatile double counter = 0.0;
  while (counter <= limit) counter = counter + 1.0;
  return static_cast<std::int64_t>(counter);  // one per step, from 0
}

void bring_up_link(Platform& platform, DelayUnit& delay, Link& link) {
  Console& console = platform.console;
  console.clear_screen();
  console.print_line("Initializing parallel port...");
  platform.port.port_out(data_port, pins::kInitialData);
  console.print_line("Calculating Bogus IPS...");
  delay.calibrate_delay(platform.clock, console);
  console.print_line("Initialising uplink daemon");

  std::int16_t attempt_number = 0;
  while (handshake_attempt(platform, delay, link, attempt_number) != AttemptOutcome::Linked) {
  }

  console.locate(kBarRow, kBarColumn + 1);
  console.print_line(repeat_char(kMaxAttempts, '.'));
  console.print_line(kLinkedLine);
}

}  // namespace lpt

#include "upload/transfer.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/text.h"
#include "upload/progress.h"

namespace lpt {

namespace {

constexpr int kProgressRow = 8;
constexpr int kProgressPause = 301;  // delay units after each progress line

[[noreturn]] void finish(Platform& platform, ExitStatus status,
                         std::initializer_list<const char*> lines) {
  for (const char* line : lines) platform.console.print_line(line);
  platform.termination.end_program(status);
}

std::int64_t length_or_report(Platform& platform) {
  Result<std::int64_t> length = platform.files.file_length();
  if (!length.ok()) platform.errors.report(length.error());
  return length.value();
}

[[noreturn]] void report_shrunk(Platform& platform, std::int64_t position, std::int64_t expected) {
  platform.errors.report({ErrorCode::InputPastEndOfFile,
                          "reading " + platform.files.open_name() + ": the file ended at byte " +
                              std::to_string(position) + " of " + std::to_string(expected) +
                              "; it became shorter while it was sent"});
}

}  // namespace

void transfer_file(Platform& platform, const DelayUnit& delay, Link& link) {
  Files& files = platform.files;
  char read_buffer = ' ';
  float sequence_number = -1.0f;
  // Counted exactly in 64 bits, so every size keeps N + 1 exchanges.
  const std::int64_t upload_size = length_or_report(platform);

  for (std::int64_t step_index = 0; step_index <= upload_size; ++step_index) {
    sequence_number = static_cast<float>(
        static_cast<std::int32_t>(std::nearbyint(static_cast<double>(sequence_number) + 1.0)) &
        255);

    if (Status failed = files.read_next_byte(read_buffer)) platform.errors.report(*failed);
    std::int64_t position = files.file_position();
    // Only the closing exchange may find the end of the file; before it, an
    // end means the file shrank and the byte would be made up.
    if (step_index < upload_size && position == step_index) {
      report_shrunk(platform, position, upload_size);
    }
    // A file that grew since its length was taken: its first new byte is not
    // sent; the closing exchange still carries 0x00 after the bytes counted.
    if (step_index == upload_size && position > upload_size) {
      read_buffer = '\0';
      position = upload_size;
    }

    std::int16_t send_code = static_cast<std::uint8_t>(read_buffer);
    float reply_value = 0.0f;
    link.exchange_byte(send_code, reply_value);

    if (reply_value != sequence_number && position != 1) {
      finish(platform, ExitStatus::CommunicationError,
             {"An error in the communication channel was detected. Please make sure the",
              "hardware is working and try again.", "Now returning to command prompt...", ""});
    }

    if (sequence_number == 255.0f) {
      if (platform.keyboard.poll_key() == kEscKey) {
        finish(platform, ExitStatus::Aborted,
               {"User abort!", "Now returning to command prompt...", ""});
      }
      const std::int64_t length = length_or_report(platform);
      if (length < position) report_shrunk(platform, length, upload_size);
      platform.console.locate(kProgressRow, 1);
      platform.console.print_text(trim_right(number_text(progress_percentage(position, length))));
      platform.console.print_line("% completed...");
      for (int unit = 0; unit < kProgressPause; ++unit) delay.delay_unit();
    }
  }

  platform.console.locate(kProgressRow, 1);
  finish(platform, ExitStatus::Completed,
         {" 100% completed!  ", "Now returning to command prompt...", ""});
}

}  // namespace lpt

#include "upload/transfer.h"

#include <cstdint>
#include <string>

#include "platform/console/text.h"
#include "upload/progress.h"

namespace lpt {

namespace {

constexpr int kProgressPause = 301;  // delay units after each progress line

[[noreturn]] void finish(UploadRun& run, ExitStatus status,
                         std::initializer_list<const char*> lines) {
  for (const char* line : lines) run.platform.console.print_line(line);
  run.termination.end_program(status);
}

std::int64_t length_or_report(UploadRun& run) {
  Result<std::int64_t> length = run.platform.files.file_length();
  if (!length.ok()) run.errors.report(length.error());
  return length.value();
}

[[noreturn]] void report_shrunk(UploadRun& run, std::int64_t position, std::int64_t expected) {
  run.errors.report({ErrorCode::InputPastEndOfFile,
                     "reading " + run.platform.files.open_name() + ": the file ended at byte " +
                         std::to_string(position) + " of " + std::to_string(expected) +
                         "; it became shorter while it was sent"});
}

}  // namespace

void transfer_file(UploadRun& run) {
  Platform& platform = run.platform;
  Files& files = platform.files;
  char read_buffer = ' ';
  // The reply the device owes the current exchange: the exchanges before it,
  // modulo 256.
  int sequence_number = -1;
  // Counted exactly in 64 bits, so every size keeps N + 1 exchanges.
  const std::int64_t upload_size = length_or_report(run);

  for (std::int64_t step_index = 0; step_index <= upload_size; ++step_index) {
    sequence_number = (sequence_number + 1) & 255;

    if (Status failed = files.read_next_byte(read_buffer); !failed.ok())
      run.errors.report(failed.error());
    std::int64_t position = files.file_position();
    // Only the closing exchange may find the end of the file; before it, an
    // end means the file shrank and the byte would be made up.
    if (step_index < upload_size && position == step_index) {
      report_shrunk(run, position, upload_size);
    }
    // A file that grew since its length was taken: its first new byte is not
    // sent; the closing exchange still carries 0x00 after the bytes counted.
    if (step_index == upload_size && position > upload_size) {
      read_buffer = '\0';
      position = upload_size;
    }

    const std::int16_t send_code = static_cast<std::uint8_t>(read_buffer);
    const std::uint8_t reply_value = run.link.exchange_byte(send_code);

    if (reply_value != sequence_number && position != 1) {
      finish(run, ExitStatus::CommunicationError,
             {"An error in the communication channel was detected. Please make sure the",
              "hardware is working and try again.", "Now returning to command prompt...", ""});
    }

    if (sequence_number == 255) {
      if (platform.keyboard.poll_key() == kEscKey) {
        finish(run, ExitStatus::Aborted, {"User abort!", "Now returning to command prompt...", ""});
      }
      const std::int64_t length = length_or_report(run);
      if (length < position) report_shrunk(run, length, upload_size);
      platform.console.locate(run.progress_row, 1);
      platform.console.print_text(trim_right(number_text(progress_percentage(position, length))));
      platform.console.print_line("% completed...");
      run.link.wait_units(kProgressPause);
    }
  }

  platform.console.locate(run.progress_row, 1);
  finish(run, ExitStatus::Completed,
         {" 100% completed!  ", "Now returning to command prompt...", ""});
}

}  // namespace lpt

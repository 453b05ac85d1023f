#include "upload/transfer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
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

PlatformError shrunk(UploadRun& run, std::int64_t position, std::int64_t expected) {
  return {ErrorCode::InputPastEndOfFile,
          "reading " + run.platform.files.open_name() + ": the file ended at byte " +
              std::to_string(position) + " of " + std::to_string(expected) +
              "; it became shorter while it was sent"};
}

std::string bytes_text(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

/// The file had more than the `counted` bytes the upload sent.
[[noreturn]] void report_grown(UploadRun& run, std::int64_t counted) {
  const std::string name = run.platform.files.open_name();
  if (counted == 0) {
    run.errors.report(
        {ErrorCode::PathFileAccessError,
         "reading " + name + ": the file reported size 0 but had content; none of it was sent"});
  }
  const std::int64_t found = length_or_report(run);
  run.errors.report({ErrorCode::PathFileAccessError,
                     "reading " + name + ": the upload counted on " + bytes_text(counted) +
                         " and found " + bytes_text(found) + "; the file grew while it was sent"});
}

/// One exchange of the transfer, decided before it is played.
struct Queued {
  std::int64_t step_index = 0;
  /// The file position after this exchange's own read.
  std::int64_t position = 0;
  /// The reply the device owes it: the exchanges before it, modulo 256.
  int sequence_number = 0;
};

/// The screen stays as it is; where it happened is told once the screen
/// has been given back, and the trace gets the same line now.
[[noreturn]] void report_wrong_reply(UploadRun& run, const Queued& exchange, std::int64_t size,
                                     std::uint8_t received) {
  char where[96];
  if (exchange.step_index < size) {
    std::snprintf(where, sizeof where, "byte offset %lld in the file",
                  static_cast<long long>(exchange.step_index));
  } else {
    std::snprintf(where, sizeof where, "the closing 0x00 after the file's %lld bytes",
                  static_cast<long long>(size));
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "communication error at exchange %lld of %lld (%s): reply expected %d (0x%02X), "
                "received %d (0x%02X)",
                static_cast<long long>(exchange.step_index) + 1, static_cast<long long>(size) + 1,
                where, exchange.sequence_number, static_cast<unsigned>(exchange.sequence_number),
                received, static_cast<unsigned>(received));
  run.link.note(line);
  run.termination.leave_note(line);
  finish(run, ExitStatus::CommunicationError,
         {"An error in the communication channel was detected. Please make sure the",
          "hardware is working and try again.", "Now returning to command prompt...", ""});
}

}  // namespace

void transfer_file(UploadRun& run) {
  Platform& platform = run.platform;
  Files& files = platform.files;
  // Counted exactly in 64 bits, so every size keeps N + 1 exchanges.
  const std::int64_t upload_size = length_or_report(run);
  const std::size_t window = run.link.exchanges_in_flight();
  std::array<Queued, Link::kMostInFlight> queued{};
  std::array<std::int16_t, Link::kMostInFlight> sends{};
  std::array<std::uint8_t, Link::kMostInFlight> replies{};
  bool grown = false;

  for (std::int64_t step_index = 0; step_index <= upload_size;) {
    // Read ahead up to the window, never past a progress point, and stop
    // before an exchange whose read failed: the failure is told after the
    // exchanges already read have been played and checked.
    std::size_t count = 0;
    std::optional<PlatformError> failure;
    while (count < window && step_index <= upload_size) {
      char read_buffer = ' ';
      if (Status failed = files.read_next_byte(read_buffer); !failed.ok()) {
        failure = failed.error();
        break;
      }
      std::int64_t position = files.file_position();
      // Only the closing exchange may find the end of the file; before it, an
      // end means the file shrank and the byte would be made up.
      if (step_index < upload_size && position == step_index) {
        failure = shrunk(run, position, upload_size);
        break;
      }
      // A file that grew since its length was taken (or reported size 0 and
      // had content): its first new byte is not sent; the closing exchange
      // still carries 0x00 after the bytes counted.
      if (step_index == upload_size && position > upload_size) {
        read_buffer = '\0';
        position = upload_size;
        grown = true;
      }
      const int sequence_number = static_cast<int>(step_index & 255);
      queued[count] = {step_index, position, sequence_number};
      sends[count] = static_cast<std::uint8_t>(read_buffer);
      ++count;
      ++step_index;
      if (sequence_number == 255) break;
    }

    run.link.exchange_bytes(std::span(sends).first(count), std::span(replies).first(count));

    for (std::size_t i = 0; i < count; ++i) {
      if (replies[i] != queued[i].sequence_number && queued[i].position != 1) {
        report_wrong_reply(run, queued[i], upload_size, replies[i]);
      }
    }
    if (failure) run.errors.report(*failure);
    if (count == 0 || queued[count - 1].sequence_number != 255) continue;

    const std::int64_t position = queued[count - 1].position;
    if (platform.keyboard.poll_key() == kEscKey) {
      finish(run, ExitStatus::Aborted, {"User abort!", "Now returning to command prompt...", ""});
    }
    const std::int64_t length = length_or_report(run);
    if (length < position) run.errors.report(shrunk(run, length, upload_size));
    platform.console.locate(run.progress_row, 1);
    platform.console.print_text(trim_right(number_text(progress_percentage(position, length))));
    platform.console.print_line("% completed...");
    run.link.wait_units(kProgressPause);
  }

  if (grown) report_grown(run, upload_size);
  platform.console.locate(run.progress_row, 1);
  finish(run, ExitStatus::Completed,
         {" 100% completed!  ", "Now returning to command prompt...", ""});
}

}  // namespace lpt

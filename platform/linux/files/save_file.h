#pragma once
// A device's record on disk (the save= of sim: and avr:): every byte it
// received once linked, streamed to a file in fixed chunks, so memory stays
// bounded for files of any size, and completed even when a signal ends the
// run.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_sink.h"
#include "platform/error.h"
#include "platform/linux/files/output_guard.h"
#include "platform/linux/signals/signal_actions.h"

namespace lpt {

class SaveFile final : public ByteFile {
 public:
  /// Bytes gathered before each write to the file.
  static constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

  /// Allocates the chunk; opens nothing. `what` names the file in messages
  /// ("the simulated device's save file"), `named_by` is the setting that
  /// named it ("LPTSEND_PORT=sim:...,save=PATH"). `guard` (copied; none:
  /// nothing is protected) keeps open() from writing a file it must not;
  /// `signals` (not owned, may be null) is checked when a signal interrupts
  /// the open (a FIFO nobody reads).
  SaveFile(std::string path, std::string what, std::string named_by,
           const OutputGuard* guard = nullptr, SignalChecks* signals = nullptr);
  /// finish(), its failure dropped.
  ~SaveFile() override;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  /// Creates or empties the file (mode 0644) and registers the emergency
  /// action that writes what is gathered and closes the file if a signal
  /// ends the run. An error names the path. Called at most once.
  Status open() override;

  /// Gathers one byte; writes the chunk when it is full. Bytes taken before
  /// open(), after finish() or after a failed write are dropped.
  void take(std::uint8_t byte) override;

  /// The first failed chunk write, once; then nothing until the next failure
  /// (there is none: a failed file takes no more bytes).
  Status take_failure() override;

  /// Writes what is gathered and closes the file, once; later calls, and a
  /// call after the emergency action ran, do nothing. An error names the path.
  Status finish() override;

 private:
  /// Writes the gathered part of the chunk at its place in the file. The
  /// place is fixed, so writing it again (the emergency action after an
  /// interrupted chunk write) leaves the same file.
  static bool write_gathered(int fd, const std::uint8_t* chunk, std::size_t size,
                             std::int64_t offset);
  /// The emergency action: only pwrite and close, on state prepared before.
  static void finish_in_emergency(void* self);

  const std::string path_;
  const std::string what_;
  const std::string named_by_;
  const OutputGuard guard_;
  SignalChecks* const signals_;
  const std::unique_ptr<std::uint8_t[]> chunk_;
  // Read by the emergency action, so atomic (lock-free, signal-safe).
  std::atomic<int> fd_{-1};
  std::atomic<std::size_t> gathered_{0};
  std::atomic<std::int64_t> chunk_offset_{0};  // where the chunk goes in the file
  SignalActions actions_;
  bool failed_ = false;
  Status failure_;
};

}  // namespace lpt

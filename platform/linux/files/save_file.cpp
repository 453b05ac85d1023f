/*
 * Collects single bytes into a chunk and writes each full chunk at its own offset in a file opened
 * through an OutputGuard. open() must succeed before take() keeps anything, and finish(), also run
 * by the destructor, writes the rest and closes. An emergency action registered with SignalActions
 * can do that last step instead, so fd_, gathered_ and chunk_offset_ are atomics that describe the
 * unwritten bytes at every moment.
 */
#include "platform/linux/files/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/linux/signals/signal_actions.h"

namespace lpt {

// An atomic built on a lock could hang the action if the signal interrupted the code holding that
// lock.
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<std::int64_t>::is_always_lock_free,
              "the emergency action needs lock-free atomics");

// The guard is copied, and copies share their list of opened outputs, so a file another copy has
// opened is still refused.
SaveFile::SaveFile(std::string path, std::string what, std::string named_by,
                   const OutputGuard* guard, SignalChecks* signals)
    : path_(std::move(path)),
      what_(std::move(what)),
      named_by_(std::move(named_by)),
      guard_(guard != nullptr ? *guard : OutputGuard()),
      signals_(signals),
      chunk_(std::make_unique<std::uint8_t[]>(kChunkBytes)) {}

SaveFile::~SaveFile() { (void)finish(); }

Status SaveFile::open() {
  Result<int> opened =
      guard_.open_for_writing(path_, 0644, "creating " + what_ + " " + path_, named_by_, signals_);
  if (!opened.ok()) return opened.error();
  const int fd = opened.value();
  actions_ =
      SignalActions(this, {.emergency = &SaveFile::finish_in_emergency}, what_ + " " + path_);
  if (!actions_.status().ok()) {
    (void)::close(fd);
    return actions_.status();
  }
  // Stored last: take(), finish() and the emergency action all treat a negative fd_ as no open
  // file.
  fd_.store(fd);
  return {};
}

void SaveFile::take(std::uint8_t byte) {
  // After a failed write gathered_ stays at kChunkBytes, so failed_ also keeps the next byte from
  // landing past the chunk's end.
  if (failed_ || fd_.load(std::memory_order_relaxed) < 0) return;
  const std::size_t gathered = gathered_.load(std::memory_order_relaxed);
  chunk_[gathered] = byte;
  // The byte is in the chunk before the count says so.
  gathered_.store(gathered + 1, std::memory_order_release);
  if (gathered + 1 < kChunkBytes) return;

  // The write goes to a fixed offset, so an emergency that strikes before gathered_ is reset puts
  // the same bytes in the same place.
  const std::int64_t offset = chunk_offset_.load();
  if (!write_gathered(fd_.load(), chunk_.get(), kChunkBytes, offset)) {
    failed_ = true;
    failure_ = errno_error(errno, "writing " + what_ + " " + path_);
    return;
  }
  // Empty the chunk before moving its place: in between, the emergency
  // action writes nothing, and the file already holds the chunk.
  gathered_.store(0);
  chunk_offset_.store(offset + static_cast<std::int64_t>(kChunkBytes));
}

// Hands the failure over once; failed_ stays set, so later bytes are still dropped.
Status SaveFile::take_failure() {
  Status failure = std::move(failure_);
  failure_ = Status{};
  return failure;
}

Status SaveFile::finish() {
  const int fd = fd_.load();
  // A second call, such as the destructor's after an explicit finish(), ends here with success.
  if (fd < 0) return {};
  Status result;
  // A failure already met in take() is not returned here; take_failure() reports it.
  if (!failed_ && !write_gathered(fd, chunk_.get(), gathered_.load(), chunk_offset_.load())) {
    result = errno_error(errno, "writing " + what_ + " " + path_);
  }
  // Until here a signal's action would only write the same bytes again.
  actions_.reset();
  fd_.store(-1);
  if (::close(fd) != 0 && result.ok()) {
    result = errno_error(errno, "closing " + what_ + " " + path_);
  }
  return result;
}

// Continues after short writes and EINTR. On false errno holds the reason, with EIO standing for a
// write of 0 bytes; size 0 succeeds without a write.
bool SaveFile::write_gathered(int fd, const std::uint8_t* chunk, std::size_t size,
                              std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::pwrite(fd, chunk + done, size - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

void SaveFile::finish_in_emergency(void* self) {
  auto& file = *static_cast<SaveFile*>(self);
  // The exchange claims the descriptor, so a second run finds -1 and neither writes nor closes
  // again.
  const int fd = file.fd_.exchange(-1);
  if (fd < 0) return;
  const int saved_errno = errno;
  (void)write_gathered(fd, file.chunk_.get(), file.gathered_.load(std::memory_order_acquire),
                       file.chunk_offset_.load());
  (void)::close(fd);
  errno = saved_errno;
}

}  // namespace lpt

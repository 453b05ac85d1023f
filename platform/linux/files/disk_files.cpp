// The program's one file on the real file system, only ever read.
//
// File number 1 is either closed, open for sequential input (the open check:
// opened and closed again) or open for reading byte by byte. Bytes come
// through a read-ahead buffer of our own, one read(2) per buffer; the
// position is the count of bytes handed out, not the descriptor's offset.

#include "platform/linux/files/disk_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/files/read_only_open.h"

namespace lpt {

namespace {

constexpr std::size_t kReadAheadBytes = std::size_t{64} * 1024;

class DiskFiles final : public Files {
 public:
  explicit DiskFiles(std::string typed_name)
      : typed_name_(std::move(typed_name)), buffer_(kReadAheadBytes) {}
  ~DiskFiles() override {
    // Nothing to report at the end of the object; close_all reports.
    if (descriptor_ >= 0) close(descriptor_);
  }
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;

  Status open_input(std::string_view name) override {
    Result<ReadOnlyFile> file = open_checked(name);
    if (!file.ok()) return file.error();
    if (S_ISDIR(file.value().status.st_mode)) {
      PlatformError error =
          errno_error(EISDIR, "opening " + describe_file(name, file.value().path));
      error.message += "; name a file in it";
      discard(file.value());
      return error;
    }
    adopt(std::move(file.value()), Mode::Input, name);
    return {};
  }

  Status open_binary(std::string_view name) override {
    Result<ReadOnlyFile> file = open_checked(name);
    if (!file.ok()) return file.error();
    const mode_t mode = file.value().status.st_mode;
    if (!S_ISREG(mode)) {
      PlatformError error{ErrorCode::BadFileMode,
                          "opening " + describe_file(name, file.value().path) + ": it is " +
                              file_kind(mode) +
                              ", not a regular file; only a regular file can be sent"};
      discard(file.value());
      return error;
    }
    adopt(std::move(file.value()), Mode::Binary, name);
    return {};
  }

  Status read_next_byte(char& buffer) override {
    if (mode_ == Mode::Closed) {
      return PlatformError{ErrorCode::BadFileNameOrNumber, "reading: file number 1 is not open"};
    }
    if (mode_ == Mode::Input) {
      return PlatformError{
          ErrorCode::BadFileMode,
          "reading " + described() + ": the file is open for sequential input, not byte by byte"};
    }
    if (next_ == end_) {
      ssize_t count = 0;
      do {
        count = read(descriptor_, buffer_.data(), buffer_.size());
      } while (count < 0 && errno == EINTR);
      if (count < 0) {
        return PlatformError{ErrorCode::DeviceIoError,
                             "reading " + described() + ": " + std::strerror(errno)};
      }
      if (count == 0) {
        buffer = 0;  // the end of the file: code 0, the position stays
        return {};
      }
      next_ = 0;
      end_ = static_cast<std::size_t>(count);
    }
    buffer = static_cast<char>(buffer_[next_++]);
    ++position_;
    return {};
  }

  Result<std::int64_t> file_length() override {
    if (mode_ == Mode::Closed) {
      return PlatformError{ErrorCode::BadFileNameOrNumber,
                           "finding the length: file number 1 is not open"};
    }
    struct stat status {};
    if (fstat(descriptor_, &status) < 0) {
      return errno_error(errno, "finding the length of " + described());
    }
    return static_cast<std::int64_t>(status.st_size);
  }

  std::int64_t file_position() const override { return position_; }

  Status close_all() override {
    if (mode_ == Mode::Closed) return {};
    const int descriptor = descriptor_;
    const std::string what = "closing " + described();
    forget();
    // Linux has released the descriptor even when close reports EINTR, and a
    // file that was only read has nothing left to lose.
    if (close(descriptor) < 0 && errno != EINTR) return errno_error(errno, what);
    return {};
  }

  std::string open_name() const override { return name_; }

 private:
  enum class Mode { Closed, Input, Binary };

  Result<ReadOnlyFile> open_checked(std::string_view name) {
    if (mode_ != Mode::Closed) {
      return PlatformError{ErrorCode::BadFileNameOrNumber, "opening " + std::string(name) +
                                                               ": file number 1 is already open (" +
                                                               described() + "); close it first"};
    }
    return open_read_only(name, typed_name_);
  }

  static void discard(const ReadOnlyFile& file) {
    // Refused after opening; a read-only descriptor loses nothing here.
    close(file.descriptor);
  }

  void adopt(ReadOnlyFile file, Mode mode, std::string_view name) {
    descriptor_ = file.descriptor;
    mode_ = mode;
    name_ = std::string(name);
    path_ = std::move(file.path);
    position_ = 0;
    next_ = end_ = 0;
  }

  void forget() {
    descriptor_ = -1;
    mode_ = Mode::Closed;
    name_.clear();
    path_.clear();
    position_ = 0;
    next_ = end_ = 0;
  }

  std::string described() const { return describe_file(name_, path_); }

  const std::string typed_name_;
  int descriptor_ = -1;
  Mode mode_ = Mode::Closed;
  std::string name_;  // as the operator gave it
  std::string path_;  // as opened
  std::int64_t position_ = 0;
  std::vector<unsigned char> buffer_;
  std::size_t next_ = 0;  // next unread byte in buffer_
  std::size_t end_ = 0;   // bytes of buffer_ filled by the last read
};

}  // namespace

std::unique_ptr<Files> make_disk_files(std::string typed_name) {
  return std::make_unique<DiskFiles>(std::move(typed_name));
}

}  // namespace lpt

#pragma once
// In-memory files for the program's one file number, with failures a test
// can inject, and a record of what was done.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace lpt::testing {

class MemoryFiles final : public Files {
 public:
  struct Entry {
    /// Length of the file; bytes past `bytes.size()` come from `byte_at`.
    std::int64_t size = 0;
    std::vector<std::uint8_t> bytes;
    std::function<std::uint8_t(std::int64_t)> byte_at;
    /// What file_length() gives, when it is not `size` (a file of /proc).
    std::optional<std::int64_t> reported_size;
    std::optional<ErrorCode> open_input_error;
    std::optional<ErrorCode> open_binary_error;
  };

  void add(const std::string& name, std::vector<std::uint8_t> bytes) {
    Entry e;
    e.size = static_cast<std::int64_t>(bytes.size());
    e.bytes = std::move(bytes);
    files_[name] = std::move(e);
  }
  /// A file of `size` bytes whose byte at position p is byte_at(p).
  void add_generated(const std::string& name, std::int64_t size,
                     std::function<std::uint8_t(std::int64_t)> byte_at) {
    Entry e;
    e.size = size;
    e.byte_at = std::move(byte_at);
    files_[name] = std::move(e);
  }
  Entry& entry(const std::string& name) { return files_.at(name); }

  Status open_input(std::string_view name) override {
    log.push_back("open_input " + std::string(name));
    Status s = find(name, &Entry::open_input_error);
    if (s.ok()) input_open_ = true;
    return s;
  }
  Status open_binary(std::string_view name) override {
    log.push_back("open_binary " + std::string(name));
    Status s = find(name, &Entry::open_binary_error);
    if (s.ok()) {
      open_ = &files_.at(std::string(name));
      open_name_ = std::string(name);
      position_ = 0;
    }
    return s;
  }
  Status read_next_byte(char& buffer) override {
    if (!open_) return PlatformError{ErrorCode::BadFileNameOrNumber, "reading: no file open"};
    if (position_ >= open_->size) {
      buffer = 0;
      return {};
    }
    const auto p = position_++;
    buffer = static_cast<char>(p < static_cast<std::int64_t>(open_->bytes.size())
                                   ? open_->bytes[static_cast<std::size_t>(p)]
                                   : open_->byte_at(p));
    if (after_read) after_read(position_);
    return {};
  }
  Result<std::int64_t> file_length() override {
    if (!open_) return PlatformError{ErrorCode::BadFileNameOrNumber, "length: no file open"};
    const std::int64_t size = open_->reported_size.value_or(open_->size);
    if (after_length) after_length();
    return size;
  }
  std::int64_t file_position() const override { return position_; }
  Status close_all() override {
    log.push_back("close_all");
    open_ = nullptr;
    input_open_ = false;
    open_name_.clear();
    return {};
  }
  std::string open_name() const override { return open_name_; }

  bool any_open() const { return open_ != nullptr || input_open_; }

  std::vector<std::string> log;
  /// Called after each byte read with the new position (to model a file that
  /// changes while it is sent).
  std::function<void(std::int64_t)> after_read;
  /// Called after each file_length has taken the length it returns.
  std::function<void()> after_length;

 private:
  Status find(std::string_view name, std::optional<ErrorCode> Entry::*error) {
    auto it = files_.find(std::string(name));
    if (it == files_.end()) {
      return PlatformError{name.empty() ? ErrorCode::BadFileName : ErrorCode::FileNotFound,
                           "opening " + std::string(name) + ": No such file or directory"};
    }
    if (auto code = it->second.*error) {
      return PlatformError{*code, "opening " + std::string(name) + ": injected"};
    }
    return {};
  }

  std::map<std::string, Entry> files_;
  Entry* open_ = nullptr;
  bool input_open_ = false;
  std::string open_name_;
  std::int64_t position_ = 0;
};

/// Contents for a test file of `size` bytes: byte i is (i * 37 + 11) mod 256,
/// so neighbouring bytes differ and the run repeats only every 256 bytes.
inline std::vector<std::uint8_t> file_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

}  // namespace lpt::testing

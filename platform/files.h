#pragma once
// The program's one file (file number 1), opened only for reading.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

class Files {
 public:
  virtual ~Files() = default;

  /// Opens `name` for sequential reading. Fails for an empty name, a missing
  /// file or directory, a directory, access refused and the like, leaving
  /// nothing open. Never blocks and never asks the operator anything.
  virtual Status open_input(std::string_view name) = 0;
  /// Opens `name` for reading byte by byte at position 0. Needs a regular
  /// file; anything else fails with BadFileMode.
  virtual Status open_binary(std::string_view name) = 0;
  /// Reads the byte at the position into `buffer` and advances the position.
  /// At the end of the file: `buffer` = 0, position unchanged, no error.
  virtual Status read_next_byte(char& buffer) = 0;
  /// The file's size in bytes, taken afresh at each call.
  virtual Result<std::int64_t> file_length() = 0;
  /// Bytes read so far (the logical position).
  virtual std::int64_t file_position() const = 0;
  /// Closes every open file; the file number can be opened again.
  virtual Status close_all() = 0;
  /// The name of the open file as the operator gave it ("" if none), for
  /// error messages.
  virtual std::string open_name() const = 0;
};

}  // namespace lpt

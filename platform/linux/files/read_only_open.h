#pragma once
// Opening a file by the upload name, for reading only.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace lpt {

struct ReadOnlyFile {
  /// Open for reading, blocking reads, close-on-exec; the caller owns it and
  /// closes it.
  int descriptor = -1;
  /// fstat of the descriptor, taken right after the open.
  struct stat status {};
  /// What was opened: `name` itself, or the path found for it in another case.
  std::string path;
};

/// Opens `name` (absolute or relative) with O_RDONLY | O_CLOEXEC | O_NOCTTY:
/// nothing is ever created, truncated or written. Never blocks: the open is
/// non-blocking (a FIFO without a writer opens at once) and the descriptor
/// is made blocking afterwards. The name is tried as given, then, when it
/// does not exist, resolved component by component ignoring ASCII case
/// (resolve_ignoring_case); several matches and none exact is a failure.
/// Accepts every kind of file: the caller checks the kind in `status`.
///
/// On failure nothing is left open and the message names the name (and the
/// path found for it) with the system's reason and, where it helps, what to
/// do. Numbers: 64 Bad file name for an empty name, a NUL byte, a name too
/// long or an ambiguous one; 53 File not found; 76 Path not found for a
/// missing directory on the way or a file used as one; 70 Permission denied;
/// 67 Too many files; 75 Path/File access error for a loop of links; other
/// errors as error_code_for_errno maps them.
Result<ReadOnlyFile> open_read_only(std::string_view name);

/// open_read_only of `name`, except that `typed`, when it is `name` in
/// other cases (the name as the user typed it, before it was upper-cased),
/// is opened first if it exists as typed: with fw.bin and FW.BIN both
/// there, `lptsend fw.bin` sends fw.bin. Then `name` as it is, then the one
/// entry matching it in any case. Errors name `name`.
Result<ReadOnlyFile> open_read_only(std::string_view name, std::string_view typed);

/// `name`, followed by " (found as PATH)" when `path` differs from it: how
/// error messages name a file that was opened in another case.
std::string describe_file(std::string_view name, std::string_view path);

/// "a FIFO", "a directory", "a character device", ... for `mode` (st_mode).
const char* file_kind(mode_t mode);

}  // namespace lpt

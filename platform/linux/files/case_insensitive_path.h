#pragma once
// Finding a file whose name was given in another case.
//
// The upload name reaches the program upper-cased, as names on the original
// platform ignore case; on a case-sensitive file system the user's data.bin
// must still be found as DATA.BIN. Only ASCII letters fold: bytes 0x80 and
// above must match exactly.

#include <string>
#include <string_view>
#include <vector>

namespace lpt {

/// True when `a` and `b` are equal once ASCII letters a-z and A-Z are folded.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

struct CaseResolution {
  enum class Outcome {
    /// `path` names an entry for every component (or resolution stopped at an
    /// error the final open will meet again, the rest appended unchanged).
    Resolved,
    /// No entry of `directory` matches `component` in any case.
    NoMatch,
    /// Several entries of `directory` match `component` when case is ignored
    /// and none exactly: `matches`, sorted.
    Ambiguous,
  };
  Outcome outcome = Outcome::Resolved;
  /// Resolved: the path to open; it equals the given path when every
  /// component existed exactly.
  std::string path;
  /// NoMatch and Ambiguous: the component that failed, the directory it was
  /// looked for in (as resolved so far; "." for the current directory), and
  /// whether it is the last component (a file) or a directory on the way.
  std::string component;
  std::string directory;
  bool last_component = false;
  std::vector<std::string> matches;
  /// NoMatch: errno of listing `directory` when it could not be listed (the
  /// name may exist there in another case), else 0.
  int listing_errno = 0;
};

/// Resolves `path` (absolute or relative, not empty, no NUL byte) one
/// component at a time: a component that exists exactly (lstat succeeds) is
/// taken as it is, "." and ".." too; otherwise the directory is listed and
/// its one entry that equals the component ignoring ASCII case is taken.
/// Repeated slashes collapse to one; a trailing slash is kept. Reads the file
/// system only; opens nothing but directory listings, which it closes.
CaseResolution resolve_ignoring_case(std::string_view path);

}  // namespace lpt

/*
 * Opens a file for reading under the name given or, when that does not exist, under the single
 * path that matches it with ASCII case ignored. The two-argument open_read_only puts the typed
 * spelling in front and falls back on the one-argument form, which calls the resolver only after
 * ENOENT. Each successful open goes through finish_open, which makes the descriptor blocking again
 * and records its status. The remaining helpers turn an errno or a failed resolution into a
 * message that says what was looked for and where.
 */
#include "platform/linux/files/read_only_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/files/case_insensitive_path.h"
#include "platform/linux/files/open_retrying.h"

namespace lpt {

namespace {

// Limits the length of the message for an ambiguous name: with 11 matches it lists eight and ends
// in "and 3 more".
constexpr std::size_t kMatchesShown = 8;

// The text is appended straight to a finished message, so each piece brings its own "; " and an
// errno without advice gives an empty string.
const char* advice_for(int errno_value) {
  switch (errno_value) {
    case EACCES:
    case EPERM: return "; you need read permission on it and search permission on its directories";
    case EMFILE: return "; close some files or raise the limit (ulimit -n)";
    case ENFILE: return "; the system's table of open files is full, try again later";
    case ENAMETOOLONG: return "; give a shorter name";
    case ELOOP: return "; the symbolic links on its path form a loop";
    case ENOTDIR: return "; a name on its path is a file, not a directory";
    case ENXIO:
    case ENODEV: return "; no device answers to this name";
    default: return "";
  }
}

std::string directory_words(const std::string& directory) {
  return directory == "." ? "the current directory" : directory;
}

PlatformError open_error(int errno_value, std::string_view name, std::string_view path) {
  PlatformError error = errno_error(errno_value, "opening " + describe_file(name, path));
  error.message += advice_for(errno_value);
  return error;
}

// A directory that could not be listed is told apart first, because then nobody knows whether a
// match exists and "nothing is named" would be a false claim.
PlatformError not_found(std::string_view name, const CaseResolution& found) {
  std::string location = "opening " + std::string(name) + ": " + std::strerror(ENOENT);
  if (found.listing_errno != 0) {
    location += " (" + directory_words(found.directory) + " could not be listed to look for " +
                found.component + " in another case: " + std::strerror(found.listing_errno) + ")";
  } else if (found.last_component) {
    location += " (nothing in " + directory_words(found.directory) + " is named " +
                found.component + ", in any case)";
  } else {
    location += " (no directory " + found.component + " in " + directory_words(found.directory) +
                ", in any case)";
  }
  // A missing last component is a missing file; one missing earlier is a missing directory. For
  // A/F.BIN without any A, the code is PathNotFound.
  return {found.last_component ? ErrorCode::FileNotFound : ErrorCode::PathNotFound, location};
}

PlatformError ambiguous(std::string_view name, const CaseResolution& found) {
  std::string names;
  for (std::size_t i = 0; i < found.matches.size() && i < kMatchesShown; ++i) {
    if (i > 0) names += ", ";
    names += found.matches[i];
  }
  if (found.matches.size() > kMatchesShown) {
    names += " and " + std::to_string(found.matches.size() - kMatchesShown) + " more";
  }
  return {ErrorCode::BadFileName, "opening " + std::string(name) + ": in " +
                                      directory_words(found.directory) + ", several names match " +
                                      found.component + " when case is ignored (" + names +
                                      ") and none exactly; rename all but one of them"};
}

// O_NONBLOCK is what allows open_retrying here, since a FIFO without a writer would otherwise hold
// the open. O_NOCTTY keeps a terminal opened by name from becoming the controlling one.
int open_without_blocking(const std::string& path) {
  return open_retrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Takes over `descriptor`: it is either handed on in the result or closed here, so callers never
// close it themselves.
Result<ReadOnlyFile> finish_open(int descriptor, std::string_view name, std::string path) {
  ReadOnlyFile file;
  file.descriptor = descriptor;
  file.path = std::move(path);
  const int flags = fcntl(descriptor, F_GETFL);
  // Only O_NONBLOCK is cleared and the other status flags stay. Left set, it would make reads from
  // an empty FIFO fail with EAGAIN instead of waiting.
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
      fstat(descriptor, &file.status) < 0) {
    // Saved first, since close may overwrite errno.
    const int failure = errno;
    // Already failing; a read-only descriptor loses nothing if close fails.
    close(descriptor);
    return errno_error(failure, "opening " + describe_file(name, file.path));
  }
  return file;
}

}  // namespace

std::string describe_file(std::string_view name, std::string_view path) {
  std::string text(name);
  // For name FW.BIN and path fw.bin this gives "FW.BIN (found as fw.bin)"; equal strings give the
  // name alone.
  if (path != name) text += " (found as " + std::string(path) + ")";
  return text;
}

const char* file_kind(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    default: return "a special file";
  }
}

Result<ReadOnlyFile> open_read_only(std::string_view name, std::string_view typed) {
  // A typed name that differs by more than case is ignored, and one equal to `name` needs no extra
  // try. A NUL would cut the path short at the open, so such a name is left to the other overload.
  const bool other_case = !typed.empty() && typed != name &&
                          equal_ignoring_ascii_case(typed, name) &&
                          typed.find('\0') == std::string_view::npos;
  if (other_case) {
    const std::string as_typed(typed);
    const int descriptor = open_without_blocking(as_typed);
    if (descriptor >= 0) return finish_open(descriptor, name, as_typed);
    // Only a missing file leads on to `name`. A typed file that exists but may not be read is
    // reported, rather than another file being sent in its place.
    if (errno != ENOENT) return open_error(errno, name, as_typed);
  }
  return open_read_only(name);
}

Result<ReadOnlyFile> open_read_only(std::string_view name) {
  if (name.empty()) {
    return PlatformError{ErrorCode::BadFileName,
                         "opening: no file name was given; type the file's name after the command"};
  }
  const std::string given(name);
  // open(2) stops at the first NUL, so a longer name would silently open the file named by its
  // front part. The message shows that front part too.
  if (given.find('\0') != std::string::npos) {
    return PlatformError{ErrorCode::BadFileName,
                         "opening " + std::string(given.c_str()) + ": the name holds a NUL byte"};
  }

  int descriptor = open_without_blocking(given);
  if (descriptor >= 0) return finish_open(descriptor, name, given);
  const int failure = errno;
  // Looking in other cases helps only when nothing has this name; after EACCES, for example, a
  // match would be a different file.
  if (failure != ENOENT) return open_error(failure, name, given);

  CaseResolution found = resolve_ignoring_case(given);
  switch (found.outcome) {
    case CaseResolution::Outcome::NoMatch: return not_found(name, found);
    case CaseResolution::Outcome::Ambiguous: return ambiguous(name, found);
    case CaseResolution::Outcome::Resolved: break;
  }
  // Every component exists as given (a dangling link, say): nothing to retry.
  if (found.path == given) return open_error(ENOENT, name, given);
  descriptor = open_without_blocking(found.path);
  // The path can still fail here, for lack of permission or because it vanished since the lookup,
  // so the error names both the name and the path found.
  if (descriptor < 0) return open_error(errno, name, found.path);
  return finish_open(descriptor, name, std::move(found.path));
}

}  // namespace lpt

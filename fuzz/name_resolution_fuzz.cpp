// Fuzzes the finding of a file by a name given in another case:
// resolve_ignoring_case and open_read_only on a small fixed tree.
//
// The tree is made once, in a fresh directory in $TMPDIR: names in mixed
// case, two names that differ only in case, a subdirectory, a FIFO, links
// to a file and a directory, a dangling link and a loop of links. No link
// points out of the tree.
//
// Input: a name relative to the tree's top (it ends at a NUL, like every
// name the program gets). A name whose ".." would climb out of the tree is
// skipped, so nothing outside it is ever opened.
//
// Checked: a resolved path has the given components, each equal to its own
// ignoring ASCII case; an ambiguous one lists sorted entries that all match
// and none exactly; what open_read_only opens lies inside the tree and is
// what its path names; no descriptor is left open and nothing is created.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/linux/files/case_insensitive_path.h"
#include "platform/linux/files/read_only_open.h"

namespace {

void must(bool succeeded, const char* what) {
  if (!succeeded) {
    std::perror(what);
    std::abort();
  }
}

std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

/// True when no prefix of `name` climbs above where it starts.
bool stays_below(std::string_view name) {
  int depth = 0;
  for (std::string_view component : components_of(name)) {
    if (component == "..") {
      if (--depth < 0) return false;
    } else if (component != ".") {
      ++depth;
    }
  }
  return true;
}

int count_entries(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  must(dir != nullptr, "listing the fuzz tree");
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++count;
    if (entry->d_type == DT_DIR) count += count_entries(directory + "/" + std::string(name));
  }
  closedir(dir);
  return count;
}

struct Tree {
  std::string top;  // real path, no trailing slash
  int entries = 0;
  int lowest_free_descriptor = -1;
};

void make_file(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  must(fd >= 0, path.c_str());
  must(write(fd, "x", 1) == 1, path.c_str());
  close(fd);
}

void remove_tree(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    if (entry->d_type == DT_DIR) {
      remove_tree(path);
    } else {
      unlink(path.c_str());
    }
  }
  closedir(dir);
  rmdir(directory.c_str());
}

int lowest_free_descriptor() {
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  must(probe >= 0, "/dev/null");
  close(probe);
  return probe;
}

const Tree& tree() {
  // Never destroyed: the exit handler that removes the tree still needs it.
  static const Tree* const made = [] {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/lptsend-names-XXXXXX";
    must(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    char real[PATH_MAX];
    must(realpath(pattern.c_str(), real) != nullptr, "realpath");
    Tree t;
    t.top = real;
    const std::string& top = t.top;
    make_file(top + "/Data.Bin");
    make_file(top + "/Report.TXT");
    make_file(top + "/report.txt");
    make_file(top + "/Caf\xc3\xa9.Txt");
    must(mkdir((top + "/SubDir").c_str(), 0755) == 0, "mkdir");
    make_file(top + "/SubDir/Inner.Dat");
    must(mkdir((top + "/SubDir/Deeper").c_str(), 0755) == 0, "mkdir");
    make_file(top + "/SubDir/Deeper/LAST.bin");
    must(mkfifo((top + "/Pipe").c_str(), 0644) == 0, "mkfifo");
    must(symlink("Data.Bin", (top + "/Alias").c_str()) == 0, "symlink");
    must(symlink("SubDir/Deeper", (top + "/DeepLink").c_str()) == 0, "symlink");
    must(symlink("Nowhere", (top + "/Gone").c_str()) == 0, "symlink");
    must(symlink("LoopB", (top + "/LoopA").c_str()) == 0, "symlink");
    must(symlink("LoopA", (top + "/LoopB").c_str()) == 0, "symlink");
    t.entries = count_entries(top);
    t.lowest_free_descriptor = lowest_free_descriptor();
    std::atexit([] { remove_tree(tree().top); });
    return new Tree(std::move(t));
  }();
  return *made;
}

bool inside(const std::string& top, const std::string& path) {
  return path == top || path.starts_with(top + "/");
}

void check_resolution(const std::string& given) {
  const lpt::CaseResolution found = lpt::resolve_ignoring_case(given);
  using O = lpt::CaseResolution::Outcome;
  if (found.outcome == O::Resolved) {
    const auto from = components_of(given);
    const auto to = components_of(found.path);
    FUZZ_REQUIRE(from.size() == to.size());
    for (std::size_t i = 0; i < from.size(); ++i)
      FUZZ_REQUIRE(lpt::equal_ignoring_ascii_case(from[i], to[i]));
    FUZZ_REQUIRE(found.path.starts_with("/"));
    FUZZ_REQUIRE(given.ends_with("/") == found.path.ends_with("/"));
    return;
  }
  FUZZ_REQUIRE(!found.component.empty() && !found.directory.empty());
  if (found.outcome == O::Ambiguous) {
    FUZZ_REQUIRE(found.matches.size() >= 2);
    FUZZ_REQUIRE(std::is_sorted(found.matches.begin(), found.matches.end()));
    for (const std::string& match : found.matches) {
      FUZZ_REQUIRE(lpt::equal_ignoring_ascii_case(match, found.component) &&
                   match != found.component);
    }
  }
}

void check_open(const Tree& t, const std::string& given) {
  lpt::Result<lpt::ReadOnlyFile> opened = lpt::open_read_only(given);
  if (!opened.ok()) {
    FUZZ_REQUIRE(!opened.error().message.empty());
    return;
  }
  lpt::ReadOnlyFile& file = opened.value();
  FUZZ_REQUIRE(file.descriptor >= 0);
  FUZZ_REQUIRE((fcntl(file.descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY);
  char real[PATH_MAX];
  FUZZ_REQUIRE(realpath(file.path.c_str(), real) != nullptr);
  FUZZ_REQUIRE(inside(t.top, real));
  struct stat named {};
  FUZZ_REQUIRE(stat(file.path.c_str(), &named) == 0);
  FUZZ_REQUIRE(named.st_dev == file.status.st_dev && named.st_ino == file.status.st_ino);
  close(file.descriptor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Tree& t = tree();
  const std::string name(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  if (!stays_below(name)) return 0;
  const std::string given = t.top + "/" + name;
  check_resolution(given);
  check_open(t, given);
  FUZZ_REQUIRE(lowest_free_descriptor() == t.lowest_free_descriptor);
  FUZZ_REQUIRE(count_entries(t.top) == t.entries);
  return 0;
}

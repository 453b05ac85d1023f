#include "bench/scratch_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace lpt::bench {

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "lptsend-bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

int create(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) fail("creating " + path);
  return descriptor;
}

void finish(int descriptor, const std::string& path) {
  if (close(descriptor) < 0) fail("closing " + path);
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lptsend-bench.XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) fail("making a directory like " + pattern);
  path_ = text.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::sparse_file(const std::string& name, std::int64_t size) {
  const std::string path = path_ + "/" + name;
  const int descriptor = create(path);
  if (ftruncate(descriptor, static_cast<off_t>(size)) < 0) fail("sizing " + path);
  finish(descriptor, path);
  return path;
}

std::string ScratchDir::random_file(const std::string& name, std::int64_t size) {
  const std::string path = path_ + "/" + name;
  const int descriptor = create(path);
  std::mt19937 generator(12345);
  std::vector<unsigned char> block(64 * 1024);
  for (std::int64_t written = 0; written < size;) {
    for (auto& byte : block) byte = static_cast<unsigned char>(generator());
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::int64_t>(size - written, static_cast<std::int64_t>(block.size())));
    const ssize_t count = write(descriptor, block.data(), chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("writing " + path);
    }
    written += count;
  }
  finish(descriptor, path);
  return path;
}

}  // namespace lpt::bench

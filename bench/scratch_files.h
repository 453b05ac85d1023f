#pragma once
// Files to upload in benchmarks, in a directory of their own that goes away
// with the object.

#include <cstdint>
#include <string>

namespace lpt::bench {

class ScratchDir {
 public:
  /// A fresh directory under $TMPDIR (or /tmp). Aborts with a message when
  /// it cannot be made.
  ScratchDir();
  /// Removes the directory with everything in it.
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// A file of `size` bytes that is one hole (ftruncate): it reads as zeros
  /// and takes no disk space. Returns its absolute path.
  std::string sparse_file(const std::string& name, std::int64_t size);
  /// A file of `size` bytes of pseudo-random content (a fixed seed).
  std::string random_file(const std::string& name, std::int64_t size);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lpt::bench

#pragma once
// A file name of the test's own, removed when it goes; unique per process,
// so copies of the test binary running at once never share one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace lpt::pty {

class TemporaryPath {
 public:
  explicit TemporaryPath(const std::string& name)
      : path_(::testing::TempDir() + "/" + name + "." + std::to_string(getpid())) {
    (void)unlink(path_.c_str());
  }
  ~TemporaryPath() { (void)unlink(path_.c_str()); }
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lpt::pty

#pragma once
// Where a test runs the real program: a working directory for the files it
// is given, and the simulated device's save file in a directory of its own.

#include <optional>
#include <string>

#include "pty/upload_run_fixture.h"

namespace lpt::pty {

/// A working directory with the files a test names, and a device whose save
/// file lives elsewhere, so the directory's own state can be compared.
struct RunPlace {
  UploadDirectory work;
  UploadDirectory device;

  void write(const std::string& name, const std::string& bytes) const { work.write(name, bytes); }
  std::string file(const std::string& name) const { return work.file(name); }
  std::string save_path() const { return device.save_path(); }
  std::optional<std::string> received() const { return read_file(save_path()); }
};

}  // namespace lpt::pty

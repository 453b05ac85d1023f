// lptsend installed set-user-ID root and run by an ordinary user: the
// privilege is gone before the program opens anything of the user's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty/programs.h"
#include "pty/redirected_run.h"

namespace lpt::pty {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kNobody = "65534";

/// A directory holding a set-user-ID root copy of lptsend, a file anyone
/// may read, one only root may read and a folder only root may write to.
class SetIdInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "installing a set-user-ID root program needs root";
    if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    std::string pattern = ::testing::TempDir() + "/lptsend-setid.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    struct statvfs mount {};
    ASSERT_EQ(statvfs(dir_.c_str(), &mount), 0);
    if (mount.f_flag & ST_NOSUID) GTEST_SKIP() << dir_ << " is mounted nosuid";

    fs::permissions(dir_, fs::perms(0755));
    fs::copy_file(lptsend_path(), dir_ / "lptsend");
    ASSERT_EQ(chown((dir_ / "lptsend").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((dir_ / "lptsend").c_str(), 04755), 0);
    write(dir_ / "PUBLIC.BIN", 0644);
    write(dir_ / "SECRET.BIN", 0600);
    fs::create_directory(dir_ / "rootonly");
    fs::permissions(dir_ / "rootonly", fs::perms(0700));
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static void write(const fs::path& path, int mode) {
    std::ofstream(path) << "some bytes";
    fs::permissions(path, fs::perms(mode));
  }

  /// The installed copy, run as user and group 65534 with no groups.
  RedirectedRun run_as_nobody(const std::string& port, const std::string& name) {
    ProgramSpec spec(kSetpriv,
                     {"--reuid=" + std::string(kNobody), "--regid=" + std::string(kNobody),
                      "--clear-groups", (dir_ / "lptsend").string(), name});
    spec.set_env("LPTSEND_PORT", port).in_directory(dir_.string());
    return run_redirected(spec, RedirectedOptions().with_timeout(std::chrono::seconds(30)));
  }

  fs::path dir_;
};

TEST_F(SetIdInstall, TheUsersFileIsOpenedWithTheUsersRights) {
  const RedirectedRun run = run_as_nobody("sim", "SECRET.BIN");
  EXPECT_EQ(run.end, ProgramEnd::exited(3)) << run.describe();
  EXPECT_NE(run.output.find("File 'SECRET.BIN' 70 Permission denied"), std::string::npos)
      << run.describe();
}

TEST_F(SetIdInstall, TheDevicesSaveFileIsCreatedWithTheUsersRights) {
  const std::string save = (dir_ / "rootonly" / "got.bin").string();
  const RedirectedRun run = run_as_nobody("sim:save=" + save, "PUBLIC.BIN");
  EXPECT_EQ(run.end, ProgramEnd::exited(5)) << run.describe();
  EXPECT_NE(run.output.find("Permission denied (creating the simulated device's save file"),
            std::string::npos)
      << run.describe();
  EXPECT_FALSE(fs::exists(save));
}

TEST_F(SetIdInstall, AnOrdinaryFileStillUploads) {
  const RedirectedRun run = run_as_nobody("sim", "PUBLIC.BIN");
  EXPECT_EQ(run.end, ProgramEnd::exited(0)) << run.describe();
}

}  // namespace
}  // namespace lpt::pty

// The real file service on a temporary directory tree.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fakes/status_check.h"
#include "platform/linux/files/disk_files.h"

namespace lpt {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadAheadBytes = 64 * 1024;

int code_of(const Status& status) {
  return status.ok() ? 0 : static_cast<int>(status.error().code);
}

/// A fresh directory that is the current directory while the test runs.
class DiskFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lptsend-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_directory_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(previous_directory_);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (!entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::remove_all(root_);
  }

  static void write(const fs::path& path, std::string_view bytes,
                    std::ios::openmode mode = std::ios::trunc) {
    std::ofstream out(path, std::ios::binary | std::ios::out | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  /// Every byte from the position to the end of the file.
  static std::string read_rest(Files& files) {
    std::string bytes;
    for (;;) {
      char byte = 'x';
      const std::int64_t before = files.file_position();
      EXPECT_TRUE(succeeded(files.read_next_byte(byte)));
      if (files.file_position() == before) {
        EXPECT_EQ(byte, 0) << "the end of the file gives code 0";
        return bytes;
      }
      EXPECT_EQ(files.file_position(), before + 1);
      bytes += byte;
    }
  }

  fs::path root_;
  fs::path previous_directory_;
  std::unique_ptr<Files> files_ = make_disk_files();
};

TEST_F(DiskFilesTest, ReadsEveryByteThenEndOfFileLeavesPosition) {
  const std::string content("AB\xff\0Z", 5);  // a NUL byte is data, not the end
  write("BYTES.BIN", content);
  ASSERT_TRUE(succeeded(files_->open_binary("BYTES.BIN")));
  EXPECT_EQ(files_->open_name(), "BYTES.BIN");
  EXPECT_EQ(files_->file_position(), 0);
  EXPECT_EQ(read_rest(*files_), content);
  char byte = 'x';
  EXPECT_TRUE(succeeded(files_->read_next_byte(byte)));  // the end again
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(files_->file_position(), 5);
  EXPECT_EQ(files_->file_length().value(), 5);
  EXPECT_TRUE(succeeded(files_->close_all()));
  EXPECT_EQ(files_->open_name(), "");
  EXPECT_EQ(files_->file_position(), 0);

  write("EMPTY.BIN", "");
  ASSERT_TRUE(succeeded(files_->open_binary("EMPTY.BIN")));
  EXPECT_EQ(read_rest(*files_), "");
  EXPECT_EQ(files_->file_position(), 0);
  EXPECT_EQ(files_->file_length().value(), 0);
}

TEST_F(DiskFilesTest, ReadAheadCarriesAcrossBuffers) {
  std::string content(2 * kReadAheadBytes + 123, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  write("BIG.BIN", content);
  ASSERT_TRUE(succeeded(files_->open_binary("BIG.BIN")));
  EXPECT_EQ(files_->file_length().value(), static_cast<std::int64_t>(content.size()));
  EXPECT_TRUE(read_rest(*files_) == content);
  EXPECT_EQ(files_->file_position(), static_cast<std::int64_t>(content.size()));
}

TEST_F(DiskFilesTest, LengthIsTakenAfreshAndGrowthIsReadAfterTheEnd) {
  write("GROW.BIN", "0123456789");
  ASSERT_TRUE(succeeded(files_->open_binary("GROW.BIN")));
  EXPECT_EQ(files_->file_length().value(), 10);
  EXPECT_EQ(read_rest(*files_), "0123456789");
  write("GROW.BIN", "abcde", std::ios::app);
  EXPECT_EQ(files_->file_length().value(), 15);
  EXPECT_EQ(read_rest(*files_), "abcde");
  EXPECT_EQ(files_->file_position(), 15);
}

TEST_F(DiskFilesTest, SparseFileLengthPastFourGiB) {
  constexpr std::int64_t kLength = (std::int64_t{5} << 30) + 3;
  write("HUGE.BIN", "");
  ASSERT_EQ(truncate("HUGE.BIN", kLength), 0) << std::strerror(errno);
  ASSERT_TRUE(succeeded(files_->open_binary("HUGE.BIN")));
  EXPECT_EQ(files_->file_length().value(), kLength);
  char byte = 'x';
  EXPECT_TRUE(succeeded(files_->read_next_byte(byte)));
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(files_->file_position(), 1);
}

/// The tree the name-resolution cases open.
void build_tree() {
  auto put = [](const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  put("data.bin", "data");
  put("EXACT.BIN", "upper");
  put("exact.bin", "lower");
  fs::create_directory("dir");
  put("dir/File.bin", "in dir");
  put("twin.bin", "1");
  put("Twin.bin", "2");
  fs::create_directory("Pair");
  fs::create_directory("pair");
  put("Pair/IN.BIN", "3");
  put("pair/IN.BIN", "4");
  fs::create_directory("sub");
  put("caf\xc3\xa9.bin", "cafe");
  put("x.bin  ", "blanks");
  fs::create_symlink("data.bin", "link.bin");
  fs::create_symlink("LOOP2", "LOOP1");
  fs::create_symlink("LOOP1", "LOOP2");
  fs::create_symlink("nowhere", "DANGLING");
}

TEST_F(DiskFilesTest, NamesOpenAsGivenOrInAnotherCase) {
  build_tree();
  const struct {
    std::string name;
    std::string content;
  } cases[] = {
      {"DATA.BIN", "data"},
      {"data.bin", "data"},
      {"EXACT.BIN", "upper"},  // an exact match wins over one in another case
      {"exact.bin", "lower"},
      {"DIR/FILE.BIN", "in dir"},
      {"./DIR//FILE.BIN", "in dir"},
      {"DIR/../DATA.BIN", "data"},
      {"CAF\xc3\xa9.BIN", "cafe"},  // ASCII folds, the é bytes match as they are
      {"X.BIN  ", "blanks"},
      {"LINK.BIN", "data"},
      {(root_ / "DATA.BIN").string(), "data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(succeeded(files_->open_input(c.name)));
    EXPECT_EQ(files_->open_name(), c.name);
    EXPECT_TRUE(succeeded(files_->close_all()));
    ASSERT_TRUE(succeeded(files_->open_binary(c.name)));
    EXPECT_EQ(read_rest(*files_), c.content);
    EXPECT_TRUE(succeeded(files_->close_all()));
  }
}

TEST_F(DiskFilesTest, WholeAbsolutePathUpperCasedStillOpens) {
  write("data.bin", "data");
  std::string name = (root_ / "DATA.BIN").string();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  ASSERT_TRUE(succeeded(files_->open_binary(name))) << name;
  EXPECT_EQ(read_rest(*files_), "data");
}

TEST_F(DiskFilesTest, OpenFailuresLeaveNothingOpen) {
  build_tree();
  const struct {
    std::string name;
    int input_code;
    int binary_code;
    std::string in_location;
  } cases[] = {
      {"", 64, 64, "no file name"},
      {std::string("DATA\0.BIN", 9), 64, 64, "NUL"},
      {"NONE.BIN", 53, 53, "opening NONE.BIN: No such file or directory"},
      {"DIR/NONE.BIN", 53, 53, "nothing in dir is named NONE.BIN"},
      {"NODIR/FILE.BIN", 76, 76, "no directory NODIR"},
      {"DATA.BIN/X", 76, 76, "(found as data.bin/X): Not a directory"},
      {"TWIN.BIN", 64, 64, "(Twin.bin, twin.bin) and none exactly"},
      {"PAIR/IN.BIN", 64, 64, "(Pair, pair)"},
      {"CAF\xc3\x89.BIN", 53, 53, "No such file"},  // É does not fold to é
      {"SUB", 75, 54, "opening SUB"},
      {"LOOP1", 75, 75, "opening LOOP1: Too many levels of symbolic links"},
      {"DANGLING", 53, 53, "opening DANGLING: No such file"},
      {std::string(300, 'A'), 64, 64, "File name too long"},
      {[] {
         std::string deep;
         while (deep.size() <= 4096) deep += "A/";
         return deep + "F";
       }(),
       64, 64, "File name too long"},
  };
  write("GOOD.BIN", "g");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    for (bool binary : {false, true}) {
      const Status failed = binary ? files_->open_binary(c.name) : files_->open_input(c.name);
      ASSERT_FALSE(succeeded(failed));
      EXPECT_EQ(code_of(failed), binary ? c.binary_code : c.input_code);
      EXPECT_NE(failed.error().message.find(c.in_location), std::string::npos)
          << failed.error().message;
      EXPECT_EQ(files_->open_name(), "");
      EXPECT_EQ(code_of(files_->close_all()), 0);
      // Nothing stayed open: file number 1 opens again at once.
      EXPECT_TRUE(succeeded(files_->open_input("GOOD.BIN")));
      EXPECT_TRUE(succeeded(files_->close_all()));
    }
  }
}

TEST_F(DiskFilesTest, DeviceLikeFilesOpenForInputButNotForBytes) {
  ASSERT_EQ(mkfifo("PIPE", 0600), 0) << std::strerror(errno);
  // A FIFO without a writer must not block either open; SIGALRM ends a hang.
  alarm(10);
  EXPECT_TRUE(succeeded(files_->open_input("PIPE")));
  EXPECT_TRUE(succeeded(files_->close_all()));
  const Status fifo = files_->open_binary("PIPE");
  alarm(0);
  ASSERT_FALSE(succeeded(fifo));
  EXPECT_EQ(fifo.error().code, ErrorCode::BadFileMode);
  EXPECT_NE(fifo.error().message.find("opening PIPE: it is a FIFO"), std::string::npos)
      << fifo.error().message;

  EXPECT_TRUE(succeeded(files_->open_input("/dev/null")));
  EXPECT_TRUE(succeeded(files_->close_all()));
  const Status device = files_->open_binary("/dev/null");
  ASSERT_FALSE(succeeded(device));
  EXPECT_EQ(device.error().code, ErrorCode::BadFileMode);
  EXPECT_NE(device.error().message.find("a character device"), std::string::npos)
      << device.error().message;
  EXPECT_EQ(files_->open_name(), "");
}

TEST_F(DiskFilesTest, AccessRefusedIsPermissionDenied) {
  write("SECRET.BIN", "s");
  ASSERT_EQ(chmod("SECRET.BIN", 0), 0);
  auto attempt = [] {
    std::unique_ptr<Files> files = make_disk_files();
    const Status failed = files->open_input("SECRET.BIN");
    if (failed.ok()) return 1;
    if (failed.error().message.find("opening SECRET.BIN: Permission denied") == std::string::npos)
      return 2;
    return static_cast<int>(failed.error().code);
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), 70);
    return;
  }
  // Root reads any file: refuse it to an ordinary user in a child instead.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    _exit(attempt());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot become an ordinary user here";
  EXPECT_EQ(WEXITSTATUS(status), 70);
}

TEST_F(DiskFilesTest, NoFreeDescriptorIsTooManyFiles) {
  write("ANY.BIN", "a");
  // A call through the interface while descriptors are free: clang's vptr
  // check (LPTSEND_SANITIZE) looks at a type's vtable once, with a pipe,
  // and without a descriptor for it would take the call for a bad one.
  EXPECT_EQ(files_->open_name(), "");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const Status failed = files_->open_input("ANY.BIN");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error().code, ErrorCode::TooManyFiles);
  EXPECT_NE(failed.error().message.find("opening ANY.BIN: Too many open files"), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(files_->open_name(), "");
}

TEST_F(DiskFilesTest, ReadErrorIsDeviceIoErrorNamingTheFile) {
  // Reading a process's memory at address 0 fails with EIO.
  if (!files_->open_binary("/proc/self/mem").ok())
    GTEST_SKIP() << "/proc/self/mem cannot be opened";
  char byte = 'x';
  const Status failed = files_->read_next_byte(byte);
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error().code, ErrorCode::DeviceIoError);
  EXPECT_EQ(failed.error().message, "reading /proc/self/mem: Input/output error");
  EXPECT_EQ(files_->file_position(), 0);
}

TEST_F(DiskFilesTest, OperationsNeedTheRightOpenFile) {
  EXPECT_TRUE(succeeded(files_->close_all()));  // nothing open: nothing to do
  EXPECT_TRUE(succeeded(files_->close_all()));
  char byte = 'x';
  EXPECT_EQ(code_of(files_->read_next_byte(byte)), 52);
  const Result<std::int64_t> no_length = files_->file_length();
  ASSERT_FALSE(no_length.ok());
  EXPECT_EQ(no_length.error().code, ErrorCode::BadFileNameOrNumber);

  write("data.bin", "data");
  write("OTHER.BIN", "o");
  ASSERT_TRUE(succeeded(files_->open_input("DATA.BIN")));
  EXPECT_EQ(files_->file_length().value(), 4);
  const Status bytes_of_input = files_->read_next_byte(byte);
  EXPECT_EQ(code_of(bytes_of_input), 54);
  EXPECT_NE(bytes_of_input.error().message.find("reading DATA.BIN (found as data.bin)"),
            std::string::npos)
      << bytes_of_input.error().message;

  const Status second = files_->open_binary("OTHER.BIN");
  EXPECT_EQ(code_of(second), 52);
  EXPECT_EQ(files_->open_name(), "DATA.BIN");  // the first stays open
  EXPECT_TRUE(succeeded(files_->close_all()));
  EXPECT_TRUE(succeeded(files_->open_binary("OTHER.BIN")));
}

}  // namespace
}  // namespace lpt

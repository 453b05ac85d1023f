// The ppdev port over faked system calls: the order in which a port is
// taken and given back, and the message for every refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_ppdev_calls.h"
#include "fakes/status_check.h"
#include "fakes/stopped_child.h"
#include "platform/linux/files/device_node.h"
#include "platform/linux/ppdev/ppdev_calls.h"
#include "platform/linux/signals/emergency.h"
#include "program/adapter_table.h"

namespace lpt {
namespace {

using testing::FakePpdevCalls;

// The tests share this record with the fake: an entry put into `calls.fail` after the open still
// takes effect at the next call of that name, and the log can be read after the port is gone. The
// record must outlive the port, so each test keeps its port in a local variable.
struct PpdevFixture : ::testing::Test {
  // The `false` marks the path as not being the default port; a test that needs that flag set
  // calls make_ppdev_port_on itself.
  std::unique_ptr<Port> make(const std::string& path = "/dev/parport0") {
    return make_ppdev_port_on(path, false, std::make_unique<FakePpdevCalls>(calls),
                              missing_port_advice);
  }
  FakePpdevCalls::State calls;
};

TEST_F(PpdevFixture, TakesThePortInTheDriversOrderAndGivesItBackWithTheLinesLow) {
  auto port = make();
  EXPECT_EQ(port->describe(), "/dev/parport0");
  EXPECT_TRUE(calls.log.empty()) << "nothing is opened before open()";

  ASSERT_TRUE(succeeded(port->open()));
  // ppdev accepts the request for exclusive use only before the claim, and the mode and direction
  // can be set only on a claimed port, so the order is checked exactly and not just the set of
  // calls.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"open /dev/parport0", "exclusive", "claim", "mode",
                                                 "direction"}));
  ASSERT_TRUE(succeeded(port->write_data(3)));
  Result<std::uint8_t> status = port->read_status();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), 0xD8);

  calls.log.clear();
  EXPECT_TRUE(succeeded(port->release()));
  // Every data line goes low, data out (bit 0) as well as the clock.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write 0", "release", "close"}));
  EXPECT_EQ(calls.open_fds, 0);

  // The descriptor was closed by the first release. Neither a second release nor the destruction
  // may use its number again, since the system could have given it to another file by then.
  calls.log.clear();
  EXPECT_TRUE(succeeded(port->release()));
  port.reset();
  EXPECT_TRUE(calls.log.empty()) << "released at most once";
}

// Releasing a port that was never opened succeeds without a call, so clean-up code need not know
// whether the open was reached.
TEST_F(PpdevFixture, ReleaseWithoutOpenTouchesNothing) {
  auto port = make();
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_TRUE(calls.log.empty());
}

// Both accesses fail inside the port, because there is no descriptor yet that could be passed to
// the driver.
TEST_F(PpdevFixture, AccessBeforeOpenIsAnErrorNotACall) {
  auto port = make();
  EXPECT_FALSE(succeeded(port->write_data(0)));
  EXPECT_FALSE(port->read_status().ok());
  EXPECT_TRUE(calls.log.empty());
}

// One system call made to fail during the open, and what the error must then hold. `call` uses the
// names of the fake's log and is also the key into its `fail` map.
struct Refusal {
  const char* call;
  int errno_value;
  const char* group;  // what the device file's group is found to be
  ErrorCode code;
  // Fragments that must all occur in the message; the wording between them is free to change.
  std::vector<const char*> says;
};

TEST_F(PpdevFixture, EveryRefusalNamesTheDeviceItsCauseAndWhatToDo) {
  const char* const missing = "modprobe ppdev";
  const char* const not_a_port = "a motherboard port or a PCI/PCIe card is needed";
  // The same errno calls for different advice at different calls. ENXIO from the open means that
  // ppdev is not loaded, but from the claim it means that the exclusive use asked for earlier was
  // refused, because ppdev acts on that request only when claiming. EBUSY likewise points to the
  // lp driver at one call and to any holder of the port at the other.
  const std::vector<Refusal> cases = {
      {"open",
       ENOENT,
       "lp",
       ErrorCode::DeviceUnavailable,
       {"opening /dev/parport0: No such file or directory", missing, "parport_pc"}},
      {"open", ENXIO, "lp", ErrorCode::DeviceUnavailable, {"opening /dev/parport0", missing}},
      {"open", ENODEV, "lp", ErrorCode::DeviceUnavailable, {"opening /dev/parport0", missing}},
      {"open",
       EACCES,
       "lp",
       ErrorCode::PermissionDenied,
       {"opening /dev/parport0: Permission denied", "group 'lp'", "be given access"}},
      {"open", EACCES, "uucp", ErrorCode::PermissionDenied, {"group 'uucp'"}},
      {"open", EACCES, "", ErrorCode::PermissionDenied, {"lp on most systems"}},
      {"open", EIO, "lp", ErrorCode::DeviceIoError, {"opening /dev/parport0: Input/output error"}},
      {"exclusive",
       EBUSY,
       "lp",
       ErrorCode::DeviceUnavailable,
       {"exclusive use of /dev/parport0", "lp printer driver", "rmmod lp"}},
      {"exclusive",
       ENOTTY,
       "lp",
       ErrorCode::DeviceIoError,
       {"exclusive use of /dev/parport0: Inappropriate ioctl", "/dev/usb/lp0", not_a_port}},
      {"claim",
       EBUSY,
       "lp",
       ErrorCode::DeviceUnavailable,
       {"claiming /dev/parport0: Device or resource busy",
        "Another driver or program holds the port"}},
      {"claim",
       ENXIO,
       "lp",
       ErrorCode::DeviceUnavailable,
       {"claiming /dev/parport0", "refused exclusive use", "rmmod lp", "no port is behind"}},
      {"claim", EINVAL, "lp", ErrorCode::DeviceIoError, {"claiming /dev/parport0", not_a_port}},
      {"mode",
       ENOTTY,
       "lp",
       ErrorCode::DeviceIoError,
       {"compatibility mode on /dev/parport0", not_a_port}},
      {"direction",
       EINVAL,
       "lp",
       ErrorCode::DeviceIoError,
       {"data lines to output on /dev/parport0", not_a_port}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " errno " + std::to_string(c.errno_value));
    // Starts every case from a fresh record, so that a failure set for the case before cannot stop
    // this open at an earlier call. The port of that case is already destroyed here.
    calls = {};
    calls.fail[c.call] = c.errno_value;
    calls.node.group = c.group;
    // An empty group stands for a device file that could not be examined. The message then falls
    // back to "lp on most systems" instead of naming a group.
    calls.node.found = *c.group != '\0';
    auto port = make();
    Status failed = port->open();
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, c.code);
    for (const char* part : c.says) {
      EXPECT_NE(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
    EXPECT_EQ(calls.open_fds, 0) << "a refused device is closed at once";
    EXPECT_TRUE(calls.writes.empty());
    // Mode and direction are set after the claim, so a failure there must give the claim back. A
    // failure at "open", "exclusive" or "claim" leaves nothing claimed, and a release in the log
    // would then be wrong.
    const bool claimed = std::string(c.call) == "mode" || std::string(c.call) == "direction";
    const bool gave_claim_back =
        std::find(calls.log.begin(), calls.log.end(), "release") != calls.log.end();
    EXPECT_EQ(gave_claim_back, claimed);

    calls.log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    EXPECT_TRUE(calls.log.empty()) << "nothing left to release after a refused open";
  }
}

// Here the errno alone does not decide the advice. EACCES leads to "join the group", "write a udev
// rule" or "this is no parallel port", depending on the type, mode, owner, group and major of the
// node.
TEST_F(PpdevFixture, TheAdviceFollowsWhatTheDeviceFileIs) {
  struct Case {
    const char* what;
    const char* call;
    int errno_value;
    // What the fake reports about the path. A mode of 0660 lets the group read and write, so
    // joining it helps; with 0600 the group digit is 0 and membership changes nothing.
    DeviceNode node;
    // Only for the default port may the message offer the simulated device; the last two cases
    // differ in this flag alone and expect the hint in one and its absence in the other.
    bool default_port;
    ErrorCode code;
    std::vector<const char*> says;
    // Fragments that must not occur, since advice that cannot work would mislead the user even
    // beside the right one.
    std::vector<const char*> never;
  } cases[] = {
      {"a node only root may use",
       "open",
       EACCES,
       {true, S_IFCHR | 0600, kPpdevMajor, "root", "root"},
       false,
       ErrorCode::PermissionDenied,
       {"Only root may use /dev/parport0 (mode 0600, owner root, group root)", "udev rule",
        "KERNEL==\"parport[0-9]*\"", "chmod 0660 /dev/parport0"},
       {"Be a member"}},
      {"a node of root's group, which may use it: joining root is no advice",
       "open",
       EACCES,
       {true, S_IFCHR | 0660, kPpdevMajor, "root", "root"},
       false,
       ErrorCode::PermissionDenied,
       {"Only root may use /dev/parport0 (mode 0660", "udev rule"},
       {"Be a member", "-aG root"}},
      {"a node whose group has no access",
       "open",
       EACCES,
       {true, S_IFCHR | 0600, kPpdevMajor, "root", "lp"},
       false,
       ErrorCode::PermissionDenied,
       {"mode 0600, owner root, group lp: its group may not read and write it, so no group helps",
        "usermod -aG lp USER", "chmod 0660 /dev/parport0"},
       {"Be a member"}},
      {"a node its group may use",
       "open",
       EACCES,
       {true, S_IFCHR | 0660, kPpdevMajor, "root", "lp"},
       false,
       ErrorCode::PermissionDenied,
       {"Be a member of the device's group 'lp'"},
       {"udev"}},
      {"a regular file, refused",
       "open",
       EACCES,
       {true, S_IFREG | 0644, 0, "root", "root"},
       false,
       ErrorCode::DeviceUnavailable,
       {"/dev/parport0 is a regular file, not a parallel port", "ls /dev/parport*"},
       {"group", "modprobe"}},
      {"a regular file, opened (as root)",
       "exclusive",
       ENOTTY,
       {true, S_IFREG | 0644, 0, "root", "root"},
       false,
       ErrorCode::DeviceUnavailable,
       {"is a regular file, not a parallel port"},
       {"group"}},
      {"a terminal without its session",
       "open",
       ENXIO,
       {true, S_IFCHR | 0666, 5, "root", "tty"},
       false,
       ErrorCode::DeviceUnavailable,
       {"a character device of another driver (major 5), not a parallel port"},
       {"modprobe"}},
      {"a node made by hand for a major no driver has",
       "open",
       ENXIO,
       {true, S_IFCHR | 0644, 240, "root", "root", false},
       false,
       ErrorCode::DeviceUnavailable,
       {"No driver is behind /dev/parport0 (major 240", "made by hand",
        "Present on this machine: parallel ports:"},
       {"another driver", "modprobe"}},
      {"a ppdev node while ppdev is not loaded",
       "open",
       ENXIO,
       {true, S_IFCHR | 0644, kPpdevMajor, "root", "root", false},
       false,
       ErrorCode::DeviceUnavailable,
       {"modprobe ppdev", "Present on this machine:"},
       {"No driver is behind"}},
      {"the default port missing",
       "open",
       ENOENT,
       {},
       true,
       ErrorCode::DeviceUnavailable,
       {"modprobe ppdev", "LPTSEND_PORT=sim runs against the built-in simulated device",
        "Present on this machine: parallel ports:", "GPIO chips:", "FTDI devices:"},
       {}},
      {"a port the user named, missing",
       "open",
       ENOENT,
       {},
       false,
       ErrorCode::DeviceUnavailable,
       {"modprobe ppdev",
        "Present on this machine: parallel ports:", "GPIO chips:", "FTDI devices:"},
       {"LPTSEND_PORT=sim"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls = {};
    calls.fail[c.call] = c.errno_value;
    calls.node = c.node;
    auto port = make_ppdev_port_on("/dev/parport0", c.default_port,
                                   std::make_unique<FakePpdevCalls>(calls), missing_port_advice);
    const Status failed = port->open();
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, c.code);
    for (const char* part : c.says) {
      EXPECT_NE(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
    for (const char* part : c.never) {
      EXPECT_EQ(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
  }
}

TEST_F(PpdevFixture, FailuresDuringTheRunAreDeviceErrorsNamingTheRegister) {
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  // Set after the open, which has to succeed first. The key is the bare name of the call, although
  // the log adds the value, as in "write 0".
  calls.fail["write"] = EIO;
  calls.fail["read"] = ENODEV;
  expect_device_errors_during_the_run(
      *port, "writing the data register of /dev/parport0: Input/output error",
      "reading the status register of /dev/parport0: No such device");
}

TEST_F(PpdevFixture, ReleaseSetsTheLinesLowOnlyWhenAWriteOfOursLeftOneHigh) {
  struct Case {
    std::vector<std::uint8_t> writes;  // made by the run
    bool lowered;                      // release writes 0 after them
  };
  // The last value decides, not the history: {3, 0} ends low and gets no further write, while {0,
  // 0xFF} ends high and becomes 0, 0xFF, 0. The case {8} shows that a line other than the lowest
  // two counts as well.
  const std::vector<Case> cases = {{{}, false}, {{0}, false}, {{3, 0}, false}, {{1}, true},
                                   {{2}, true}, {{3}, true},  {{8}, true},     {{0, 0xFF}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    calls = {};
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    for (std::uint8_t value : c.writes) ASSERT_TRUE(succeeded(port->write_data(value)));
    EXPECT_TRUE(succeeded(port->release()));
    std::vector<std::uint8_t> expected = c.writes;
    if (c.lowered) expected.push_back(0);
    EXPECT_EQ(calls.writes, expected);
  }
}

TEST_F(PpdevFixture, ALoweringTheDriverRefusesStillGivesThePortBack) {
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(3)));
  // Refused only after the 3 has gone through, so the port still knows of lines left high and
  // tries to lower them.
  calls.fail["write"] = EIO;
  calls.log.clear();
  // The refused lowering is not reported: the release counts as successful once the claim is given
  // back and the device closed.
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write 0", "release", "close"}));
  EXPECT_EQ(calls.open_fds, 0);
}

TEST_F(PpdevFixture, ASignalSetsTheLinesLowAndGivesTheClaimBack) {
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(3)));
  calls.log.clear();
  // Runs directly what a second ending signal would run, without ending the process. The
  // descriptor stays open, so "close" is absent until the later release.
  run_emergency_actions();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write 0", "release"}));
  EXPECT_FALSE(succeeded(port->write_data(0))) << "not claimed any more";

  calls.log.clear();
  run_emergency_actions();
  // The claim is already gone, so the release has only the descriptor left to close; a second
  // "release" in the log would mean giving back a claim no longer held.
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(calls.log, (std::vector<std::string>{"close"})) << "given back once";
}

TEST_F(PpdevFixture, AStoppedRunClaimsThePortAgainWhenItContinues) {
  // Declared outside the two parts because both use it: the first opens the port before the stop,
  // the second uses it after the continue, in the same child process.
  std::unique_ptr<Port> port;
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        port = make();
        // Leaves a line high, so that the stop has something to lower and the continue something
        // to restore: 2 becomes 0, then 2 again, before the new 1 is written.
        const bool ok = port->open().ok() && port->write_data(2).ok();
        calls.log.clear();
        return ok;
      },
      [&] {
        // The checks are returned as a bool, since a failed EXPECT in the child would not be
        // counted in the parent process.
        return port->write_data(1).ok() &&
               calls.log ==
                   std::vector<std::string>{"write 0", "release", "claim", "write 2", "write 1"};
      }))
      << "lines set low and claim given back at the stop, "
         "claimed again with the lines as they were on continuing";
}

TEST_F(PpdevFixture, AClaimRefusedOnContinuingFailsEveryLaterAccess) {
  std::unique_ptr<Port> port;
  const std::string refused = "claiming /dev/parport0 again after the run was stopped: refused";
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        port = make();
        const bool ok = port->open().ok() && port->write_data(2).ok();
        calls.fail["claim"] = EBUSY;  // another program took the port meanwhile
        calls.log.clear();
        return ok;
      },
      [&] {
        const Status write = port->write_data(1);
        const Result<std::uint8_t> read = port->read_status();
        // Both accesses must give the reason noted at the continue, not a general "not open" error
        // and not an error from the driver.
        const bool refused_twice =
            !write.ok() && write.error().code == ErrorCode::DeviceUnavailable &&
            write.error().message == refused && !read.ok() &&
            read.error().code == ErrorCode::DeviceUnavailable && read.error().message == refused;
        const bool released = port->release().ok();
        // "claim" appears once: the refusal is remembered, and later accesses do not try again. No
        // "write 2" follows it, as the lines may now belong to another program.
        return refused_twice && released &&
               calls.log == std::vector<std::string>{"write 0", "release", "claim", "close"} &&
               calls.open_fds == 0;
      }))
      << "no access reaches the driver unclaimed, and the port given back at the stop "
         "is not given back again";
}

/// The fake's calls, with a second terminating signal at one data write
/// (counted from 0), just before it takes effect or just after it: the
/// last-resort clean-up runs there, and the lines it leaves are those the
/// process ends with, since the real handler then exits.
class SignalAtWrite final : public PpdevCalls {
 public:
  // The state and `lines_at_exit` are held by reference and must outlive the port that owns this
  // object.
  SignalAtWrite(FakePpdevCalls::State& state, int write, bool after,
                std::optional<std::uint8_t>& lines_at_exit)
      : calls_(state), state_(state), write_(write), after_(after), lines_at_exit_(lines_at_exit) {}
  int open(const std::string& path, int& fd) override { return calls_.open(path, fd); }
  int exclusive(int fd) override { return calls_.exclusive(fd); }
  int claim(int fd) override { return calls_.claim(fd); }
  int set_compatibility_mode(int fd) override { return calls_.set_compatibility_mode(fd); }
  int set_forward_direction(int fd) override { return calls_.set_forward_direction(fd); }
  int write_data(int fd, std::uint8_t value) override {
    // Writes made by the clean-up itself are not counted, as `in_handler_` is tested first and
    // skips the increment. So `write_` keeps its meaning: 2 is the third write made outside the
    // clean-up.
    const bool here = !in_handler_ && writes_++ == write_;
    if (here && !after_) last_resort();
    const int e = calls_.write_data(fd, value);
    if (here && after_) last_resort();
    return e;
  }
  int read_status(int fd, std::uint8_t& value) override { return calls_.read_status(fd, value); }
  int release(int fd) override { return calls_.release(fd); }
  int close(int fd) override { return calls_.close(fd); }
  DeviceNode node(const std::string& path) override { return calls_.node(path); }

 private:
  void last_resort() {
    in_handler_ = true;
    run_emergency_actions();
    in_handler_ = false;
    // Taken at once, because the test goes on where a real process would have ended, and the
    // interrupted write may still raise the lines afterwards. With no write made so far the lines
    // count as low.
    lines_at_exit_ = state_.writes.empty() ? 0 : state_.writes.back();
  }
  FakePpdevCalls calls_;
  const FakePpdevCalls::State& state_;
  const int write_;
  const bool after_;
  std::optional<std::uint8_t>& lines_at_exit_;
  int writes_ = 0;
  bool in_handler_ = false;
};

TEST_F(PpdevFixture, ASecondSignalAtAnyWriteEndsTheRunWithTheLinesLow) {
  // The writes: 3, then 0 at the stop, 3 on continuing, 1, and 0 at release.
  for (int write = 0; write < 5; ++write) {
    for (bool after : {false, true}) {
      SCOPED_TRACE("write " + std::to_string(write) + (after ? ", after it" : ", before it"));
      calls = {};
      // Empty until the clean-up has run. An empty optional is not equal to 0, so a case whose
      // chosen write is never reached fails instead of passing unnoticed.
      std::optional<std::uint8_t> lines_at_exit;
      std::unique_ptr<Port> port;
      EXPECT_TRUE(testing::passes_across_stop_and_continue(
          [&] {
            port = make_ppdev_port_on(
                "/dev/parport0", false,
                std::make_unique<SignalAtWrite>(calls, write, after, lines_at_exit));
            return port->open().ok() && port->write_data(3).ok();
          },
          [&] {
            (void)port->write_data(1);
            // The release must succeed even when the clean-up has already given the claim back
            // during an earlier write.
            const bool released = port->release().ok();
            return released && lines_at_exit == 0;
          }));
    }
  }
}

}  // namespace
}  // namespace lpt

TEST(DeviceNodeDrivers, AMajorCountsOnlyWhenTheCharacterDevicesListIt) {
  // Laid out like /proc/devices, where character and block majors are numbered separately and the
  // same number can stand for different drivers.
  const std::string devices =
      "Character devices:\n  1 mem\n  5 /dev/tty\n 99 ppdev\n254 gpiochip\n\n"
      "Block devices:\n  7 loop\n  8 sd\n240 virtblk\n";
  struct Case {
    unsigned major;
    bool listed;
  } cases[] = {{1, true}, {99, true}, {254, true}, {9, false}, {7, false}, {240, false}};
  // 9 must not match within "99", and 7 and 240 are listed only among the block devices, so all
  // three count as absent.
  for (const Case& c : cases) {
    EXPECT_EQ(lpt::character_major_listed(devices, c.major), c.listed) << c.major;
  }
}

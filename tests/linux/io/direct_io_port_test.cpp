// Direct port I/O over faked instructions and identity calls: the base
// address, the registers used, the kernel's refusals and the set-user-ID
// privilege given up right after ioperm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_identity.h"
#include "fakes/status_check.h"
#include "fakes/stopped_child.h"
#include "platform/linux/io/direct_io_port.h"
#include "platform/linux/signals/emergency.h"

namespace lpt {
namespace {

using testing::FakeIdentity;
using testing::FakePortInstructions;
using testing::IdentityState;

TEST(IoBase, AcceptsHexadecimalBasesWhoseRegistersFit) {
  // The port uses three addresses from the base, so the highest base is 0xFFFD, whose last
  // register is 0xFFFF. The lowest accepted is 0x100. An upper-case X, either case of digit and
  // leading zeros are all allowed.
  const std::vector<std::pair<const char*, unsigned>> good = {
      {"0x378", 0x378},   {"0x278", 0x278}, {"0X3bc", 0x3BC}, {"0xd010", 0xD010},
      {"0xFFFD", 0xFFFD}, {"0x100", 0x100}, {"0x0378", 0x378}};
  for (auto [text, base] : good) {
    Result<std::uint16_t> parsed = parse_io_base(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value(), base) << text;
  }
}

TEST(IoBase, RefusesWhatIsNotABaseSayingWhy) {
  // The text 888 is 0x378 in decimal and is refused for its missing prefix, not converted. 0xFFFE
  // is one too high, as its third register would be at 0x10000. The 17-digit value does not fit in
  // 64 bits and must be reported as too large, not wrapped round to a small number that might
  // pass.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"", "give the port's base address"},
      {"378", "in hexadecimal with 0x"},
      {"888", "in hexadecimal with 0x"},
      {"0x", "not a hexadecimal address"},
      {"0x37g", "not a hexadecimal address"},
      {"0x378 ", "not a hexadecimal address"},
      {"0x-378", "not a hexadecimal address"},
      {"0xFFFE", "at most 0xFFFD"},
      {"0x10000", "at most 0xFFFD"},
      {"0x123456789ABCDEF01", "at most 0xFFFD"},
      {"0x80", "below 0x100"},
      {"0x0", "below 0x100"},
  };
  for (auto [text, why] : bad) {
    Result<std::uint16_t> parsed = parse_io_base(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().code, ErrorCode::BadFileName);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the setting exactly as it was given.
    EXPECT_EQ(parsed.error().message.rfind("LPTSEND_PORT=io:" + std::string(text) + ": ", 0), 0u)
        << parsed.error().message;
    EXPECT_NE(parsed.error().message.find(why), std::string::npos) << parsed.error().message;
  }
}

// Both fakes write to one log, so a test can check the order of port access against identity
// changes. The log and the identity belong to the fixture and so outlive the ports that the tests
// hold as locals.
struct DirectIoFixture : ::testing::Test {
  std::unique_ptr<Port> make(std::uint16_t base = 0x378, int permit_errno = 0) {
    // Set on every call, because a test may replace the whole identity between ports, and the
    // pointer with it.
    identity.log = &log;
    // A permit_errno of 0 lets ioperm succeed; another value is the error it fails with. 0xD8 is
    // what reading the status register returns.
    return make_direct_io_port(base,
                               std::make_unique<FakePortInstructions>(log, permit_errno, 0xD8),
                               std::make_unique<FakeIdentity>(identity));
  }
  std::vector<std::string> log;
  IdentityState identity;
};

TEST_F(DirectIoFixture, UsesTheThreeRegistersFromTheBaseAndLeavesTheLinesLow) {
  auto port = make(0xD010);
  EXPECT_EQ(port->describe(), "io:0xD010");
  EXPECT_TRUE(log.empty()) << "no access is asked for before open()";
  ASSERT_TRUE(succeeded(port->open()));
  // Three ports are asked for from the base: here 0xD010, 0xD011 and 0xD012. Data goes to the
  // first and status is read from the second.
  EXPECT_EQ(log.front(), "ioperm 0xD010 3 on");
  log.clear();

  ASSERT_TRUE(succeeded(port->write_data(3)));
  Result<std::uint8_t> status = port->read_status();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), 0xD8);
  EXPECT_TRUE(succeeded(port->release()));
  // A second release must do nothing: the log below holds one lowering and one ioperm off for the
  // two calls.
  EXPECT_TRUE(succeeded(port->release()));
  // The lines are lowered before the access is handed back, since an out instruction without port
  // permission would kill the process.
  EXPECT_EQ(log, (std::vector<std::string>{"out 0xD010 3", "in 0xD011", "out 0xD010 0",
                                           "ioperm 0xD010 3 off"}));
}

TEST_F(DirectIoFixture, TheLinesAreSetLowOnlyWhenAWriteOfOursLeftOneHigh) {
  struct Case {
    std::vector<std::uint8_t> writes;  // made by the run
    bool lowered;                      // release writes 0 after them
  };
  // What counts is the last value written, not whether a line was ever high: 3 then 0 needs no
  // lowering, 0 then 0xFF does. Any bit counts, as the row with 8 shows. With no write at all,
  // release leaves the data register alone.
  const std::vector<Case> cases = {{{}, false}, {{0}, false}, {{3, 0}, false},  {{1}, true},
                                   {{2}, true}, {{8}, true},  {{0, 0xFF}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    log.clear();
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    for (std::uint8_t value : c.writes) ASSERT_TRUE(succeeded(port->write_data(value)));
    // Drops the entries of open and the writes, leaving only what release does.
    log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    std::vector<std::string> expected;
    if (c.lowered) expected.push_back("out 0x378 0");
    expected.push_back("ioperm 0x378 3 off");
    EXPECT_EQ(log, expected);
  }
}

TEST_F(DirectIoFixture, ASignalSetsTheLinesLowAndKeepsTheAccess) {
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  ASSERT_TRUE(succeeded(port->write_data(3)));
  log.clear();
  // The port is not passed in, so open() must have registered it for the emergency actions.
  run_emergency_actions();
  // No ioperm off here: the run may go on after the signal, and its next write needs the access.
  EXPECT_EQ(log, (std::vector<std::string>{"out 0x378 0"}));
  log.clear();
  run_emergency_actions();
  EXPECT_TRUE(log.empty()) << "the lines are low already";

  EXPECT_TRUE(succeeded(port->write_data(1))) << "a run that was only stopped goes on";
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_EQ(log, (std::vector<std::string>{"out 0x378 1", "out 0x378 0", "ioperm 0x378 3 off"}));
}

TEST_F(DirectIoFixture, AStoppedRunGoesOnWithTheLinesAsTheyWereAtTheStop) {
  // Held outside the two steps, since the first opens the port before the stop and the second goes
  // on using it afterwards.
  std::unique_ptr<Port> port;
  EXPECT_TRUE(testing::passes_across_stop_and_continue(
      [&] {
        port = make();
        const bool ok = port->open().ok() && port->write_data(1).ok();
        // Cleared before the stop, so that the second step finds just the lowering at the stop,
        // the 1 put back on continuing and its own write of 3.
        log.clear();
        return ok;
      },
      [&] {
        // Data out held high across the stop: the clock's next rise finds it set.
        return port->write_data(3).ok() &&
               log == std::vector<std::string>{"out 0x378 0", "out 0x378 1", "out 0x378 3"};
      }))
      << "lines low at the stop, as they were on continuing";
}

/// A second terminating signal at one write of the data register (counted
/// from 0), just before the write takes effect or just after it: the
/// last-resort clean-up runs there, and the lines it leaves are those the
/// process ends with, since the real handler then exits.
class SignalAtWrite final : public PortInstructions {
 public:
  SignalAtWrite(int write, bool after, std::optional<std::uint8_t>& lines_at_exit)
      : write_(write), after_(after), lines_at_exit_(lines_at_exit) {}
  int permit(std::uint16_t, unsigned, bool) override { return 0; }
  void out(std::uint16_t, std::uint8_t value) override {
    // The clean-up writes through this same method. While it runs, the test on in_handler_ comes
    // first and skips the increment, so its writes are neither counted nor taken for another
    // signal, and the numbering stays that of the run's own writes.
    const bool here = !in_handler_ && writes_++ == write_;
    // The lines still have their old value here. If the pending write is a 0 and the lines are at
    // 3, the clean-up must still see them as high, so the port may not note them as low before the
    // write is done.
    if (here && !after_) last_resort();
    lines_ = value;
    // The new value is on the lines, but the port's call to out() has not returned. A 3 is lowered
    // here only if the port noted it before writing.
    if (here && after_) last_resort();
  }
  std::uint8_t in(std::uint16_t) override { return 0; }

 private:
  void last_resort() {
    in_handler_ = true;
    run_emergency_actions();
    in_handler_ = false;
    // Taken at once, because the real process would end here. The test carries on, and its later
    // writes must not change the result.
    lines_at_exit_ = lines_;
  }
  const int write_;
  const bool after_;
  std::optional<std::uint8_t>& lines_at_exit_;
  int writes_ = 0;
  bool in_handler_ = false;
  std::uint8_t lines_ = 0;
};

// Five writes, each with the signal before and after it, make ten runs. Together they cover the
// moments when the port's record of the lines and the lines themselves could disagree.
TEST_F(DirectIoFixture, ASecondSignalAtAnyWriteEndsTheRunWithTheLinesLow) {
  // The writes: 3, then 0 at the stop, 3 on continuing, 1, and 0 at release.
  for (int write = 0; write < 5; ++write) {
    for (bool after : {false, true}) {
      SCOPED_TRACE("write " + std::to_string(write) + (after ? ", after it" : ", before it"));
      std::optional<std::uint8_t> lines_at_exit;
      std::unique_ptr<Port> port;
      EXPECT_TRUE(testing::passes_across_stop_and_continue(
          [&] {
            // Built directly and not with make(), which would supply the usual fake instructions.
            port = make_direct_io_port(0x378,
                                       std::make_unique<SignalAtWrite>(write, after, lines_at_exit),
                                       std::make_unique<FakeIdentity>(identity));
            return port->open().ok() && port->write_data(3).ok();
          },
          [&] {
            (void)port->write_data(1);
            const bool released = port->release().ok();
            // An empty optional does not equal 0, so a run in which the chosen write was never
            // reached fails too. The check follows release() because the last write, number 4, is
            // made there.
            return released && lines_at_exit == 0;
          }));
    }
  }
}

TEST_F(DirectIoFixture, KernelRefusalsSayWhatIsNeeded) {
  struct Case {
    int errno_value;
    ErrorCode code;
    std::vector<const char*> says;
  };
  // EPERM is a matter of rights, ENOSYS and EINVAL mean that port access is not to be had, and
  // anything else, such as EIO, is an I/O error. The range runs to 0x37A, the base plus 2.
  const std::vector<Case> cases = {
      {EPERM,
       ErrorCode::PermissionDenied,
       {"I/O ports 0x378 to 0x37A: Operation not permitted", "root or the CAP_SYS_RAWIO",
        "ppdev (LPTSEND_PORT=/dev/parport0) needs neither"}},
      {ENOSYS,
       ErrorCode::DeviceUnavailable,
       {"Function not implemented", "no access to I/O ports; use ppdev"}},
      {EINVAL, ErrorCode::DeviceUnavailable, {"no access to I/O ports; use ppdev"}},
      {EIO, ErrorCode::DeviceIoError, {"I/O ports 0x378 to 0x37A: Input/output error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errno_value);
    log.clear();
    auto port = make(0x378, c.errno_value);
    Status failed = port->open();
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, c.code);
    for (const char* part : c.says) {
      EXPECT_NE(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
    EXPECT_FALSE(succeeded(port->write_data(0))) << "a refused port cannot be written";
    EXPECT_TRUE(succeeded(port->release()));
    // No entry may begin with "out": neither the refused write nor the release may touch a
    // register without access. The ioperm entry itself is allowed.
    for (const std::string& entry : log) EXPECT_NE(entry.rfind("out", 0), 0u) << entry;
  }
}

TEST_F(DirectIoFixture, SetUserIdRootGivesItsPrivilegeUpRightAfterIoperm) {
  // The arrays hold the real, effective and saved ID in that order. Only the last two change, as
  // they do when a set-user-ID program is started.
  identity.uid[1] = identity.uid[2] = 0;  // set-user-ID root, run by user 1000
  identity.gid[1] = identity.gid[2] = 5;  // and set-group-ID 5
  auto port = make();
  ASSERT_TRUE(succeeded(port->open()));
  // Stops the test before the fixed indexes below could run past the end of a short log.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "ioperm 0x378 3 on");
  // Changing the groups needs the root privilege that setresuid gives away, so in the other order
  // the group change would be refused.
  EXPECT_EQ(log[3], "setresgid") << "groups before users";
  EXPECT_EQ(log[4], "setresuid");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(identity.uid[i], 1000u);
    EXPECT_EQ(identity.gid[i], 1000u);
  }
  // After the drop, the port tries to get the old IDs back. That the attempt fails is the proof
  // that the privilege is really gone.
  EXPECT_EQ(log.back(), "setresgid") << "the old group was tried and refused";
}

TEST_F(DirectIoFixture, AProcessWithoutSetIdPrivilegeChangesNoIdentity) {
  // Root running the program as root has three equal IDs. That is not set-ID privilege, so nothing
  // may be dropped for user 0 either.
  for (uid_t user : {uid_t{1000}, uid_t{0}}) {
    log.clear();
    for (auto& id : identity.uid) id = user;
    for (auto& id : identity.gid) id = user;
    auto port = make();
    ASSERT_TRUE(succeeded(port->open()));
    for (const std::string& entry : log) EXPECT_EQ(entry.find("setres"), std::string::npos);
  }
}

TEST_F(DirectIoFixture, APrivilegeThatCannotBeGivenUpStopsTheRunWithThePortGivenBack) {
  struct Case {
    const char* fail;  // call made to fail, or "" for a kernel that ignores the sets
    const char* says;
  };
  // The last row is a kernel whose set calls report success and change nothing. Only reading the
  // IDs back afterwards can find that out.
  const std::vector<Case> cases = {
      {"setresgid", "giving up set-user-ID privilege (setresgid): Operation not permitted"},
      {"setresuid", "giving up set-user-ID privilege (setresuid): Operation not permitted"},
      {"getresuid", "(getresuid)"},
      {"", "the user IDs did not change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    log.clear();
    // The previous row left its failing call and its IDs behind. This also resets the log pointer,
    // which make() sets again.
    identity = {};
    identity.uid[1] = identity.uid[2] = 0;
    if (*c.fail) {
      identity.fail[c.fail] = EPERM;
    } else {
      identity.sets_ignored = true;
    }
    auto port = make();
    Status failed = port->open();
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, ErrorCode::PermissionDenied);
    EXPECT_NE(failed.error().message.find(c.says), std::string::npos) << failed.error().message;
    // The access was granted before the privilege was to be given up, so a failure there must hand
    // it back, as the last thing done.
    EXPECT_EQ(log.back(), "ioperm 0x378 3 off");
  }
}

TEST(GiveUpPrivilege, AnyEffectiveOrSavedIdApartFromTheRealOneIsPrivilege) {
  struct Case {
    const char* what;
    uid_t uid[3];
    gid_t gid[3];
    const char* fail;  // call made to fail, or ""
    bool privileged;
  };
  // Privilege means that an effective or saved ID differs from the real one, for users or for
  // groups, so {1000, 1000, 0} counts and {0, 0, 0} does not. IDs that cannot be read count as
  // privilege, so that a failed query never passes for having none.
  const std::vector<Case> cases = {
      {"an ordinary user", {1000, 1000, 1000}, {100, 100, 100}, "", false},
      {"root", {0, 0, 0}, {0, 0, 0}, "", false},
      {"set-user-ID root", {1000, 0, 0}, {100, 100, 100}, "", true},
      {"only the saved user ID", {1000, 1000, 0}, {100, 100, 100}, "", true},
      {"set-group-ID", {1000, 1000, 1000}, {100, 5, 5}, "", true},
      {"only the saved group ID", {1000, 1000, 1000}, {100, 100, 5}, "", true},
      {"user IDs unreadable", {1000, 1000, 1000}, {100, 100, 100}, "getresuid", true},
      {"group IDs unreadable", {1000, 1000, 1000}, {100, 100, 100}, "getresgid", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdentityState state;
    std::copy(std::begin(c.uid), std::end(c.uid), state.uid);
    std::copy(std::begin(c.gid), std::end(c.gid), state.gid);
    if (*c.fail) state.fail[c.fail] = EPERM;
    FakeIdentity calls(state);
    EXPECT_EQ(holds_set_id_privilege(calls), c.privileged);
  }
}

TEST(GiveUpPrivilege, RefusesWhenTheOldIdentityCanBeTakenBack) {
  // A kernel where the saved ID survives: setresuid leaves the saved root.
  class SavedIdSurvives final : public IdentityCalls {
   public:
    int get_user_ids(uid_t& r, uid_t& e, uid_t& s) override {
      // Before the first set call the effective ID 0 differs from the real 1000, so there is
      // privilege to give up. Afterwards all three read 1000 and reading them back finds nothing
      // wrong; only the attempt to become root again gives the kernel away.
      r = 1000, e = dropped ? 1000 : 0, s = 1000;
      return 0;
    }
    int get_group_ids(gid_t& r, gid_t& e, gid_t& s) override {
      // The group IDs are equal from the start, so the refusal can come only from the user IDs.
      r = e = s = 1000;
      return 0;
    }
    int set_user_ids(uid_t, uid_t, uid_t) override {
      dropped = true;
      return 0;  // always "works", including taking root back
    }
    int set_group_ids(gid_t, gid_t, gid_t) override { return 0; }
    bool dropped = false;
  } calls;
  Status failed = give_up_set_id_privilege(calls);
  ASSERT_FALSE(succeeded(failed));
  EXPECT_NE(failed.error().message.find("the old user ID could be taken back"), std::string::npos);
}

}  // namespace
}  // namespace lpt

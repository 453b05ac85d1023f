// The GPIO port's open() over faked calls: the chip found by path, name,
// number or label, and every refusal, from a missing chip to a busy line,
// saying what there is and what to do, with nothing left open.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_gpio_calls.h"
#include "fakes/status_check.h"
#include "platform/linux/gpio/gpio_port.h"

namespace lpt {
namespace {

using testing::FakeGpioCalls;

/// Two chips: a Raspberry Pi's (58 lines, GPIO0 to GPIO57) and the test
/// chip, second.
FakeGpioCalls::State two_chips() {
  FakeGpioCalls::State state;
  FakeGpioCalls::Chip pi{"pinctrl-bcm2711", {}, 0};
  // On this chip a line's name and its offset carry the same number, GPIO17 being offset 17, so an
  // expected listing can be written as "57 GPIO57". None of its lines is called OUT, CLOCK or IN,
  // so a setting with those names can only be met by the test chip.
  for (int line = 0; line < 58; ++line) pi.lines.push_back({"GPIO" + std::to_string(line), ""});
  state.chips["/dev/gpiochip0"] = pi;
  state.chips["/dev/gpiochip1"] = testing::test_chip();
  return state;
}

// The fake writes back into the caller's state, which is how a test reads the log and the open
// descriptors after a call. Declare the state before the port, so that it is destroyed after it.
std::unique_ptr<Port> port_on(FakeGpioCalls::State& state, const std::string& setting) {
  Result<GpioOptions> options = parse_gpio_options(setting);
  EXPECT_TRUE(options.ok()) << options.error().message;
  return make_gpio_port_on(options.value(), "gpio:" + setting,
                           std::make_unique<FakeGpioCalls>(state));
}

// The four spellings must all lead to /dev/gpiochip1: the number 1 is completed to gpiochip1,
// while the label has to be searched for by looking at the chips.
TEST(GpioChipLookup, APathANameANumberOrALabelOpensThatChipAndOnlyIt) {
  for (const char* chip : {"/dev/gpiochip1", "gpiochip1", "1", "lptsend-test"}) {
    SCOPED_TRACE(chip);
    // A fresh state for each spelling, so that the log and the descriptor count start anew.
    FakeGpioCalls::State state = two_chips();
    auto port = port_on(state, std::string(chip) + ":OUT,CLOCK,IN");
    ASSERT_TRUE(succeeded(port->open()));
    // The input is requested last in a successful open, so its entry ends the log. Offset 2 exists
    // on both chips, but the name IN was resolved to it, and only the test chip has that name.
    EXPECT_EQ(state.log.back(), "request input 2") << "the test chip's IN, not the Pi's GPIO2";
    // OUT and CLOCK share one output request and IN has its own, which with the chip makes three.
    // A fourth would be a chip left open by the search.
    EXPECT_EQ(state.open_fds, 3) << "the chip and two requests; a chip looked at is closed";
    EXPECT_TRUE(succeeded(port->release()));
    EXPECT_EQ(state.open_fds, 0);
  }
}

// One row of the table below: the setting to open, what to change in the faked system first, and
// what the error must hold. The parts in says may occur anywhere in the message and their order is
// not checked, but there must be at least one, since the trace uses the first.
struct Refusal {
  const char* setting;
  std::function<void(FakeGpioCalls::State&)> arrange;
  ErrorCode code;
  std::vector<const char*> says;
};

// For rows where the setting alone brings the refusal on the two chips as they stand, such as a
// name no chip has or a line already held.
const std::function<void(FakeGpioCalls::State&)> as_is = [](FakeGpioCalls::State&) {};

std::function<void(FakeGpioCalls::State&)> failing(const char* call, int e) {
  // Captured by copy, because the function runs long after failing() has returned. The call's name
  // is kept as a pointer, so pass a string literal.
  return [=](FakeGpioCalls::State& state) { state.fail[call] = e; };
}

TEST(GpioRefusals, EveryRefusalSaysWhatIsThereAndWhatToDoAndLeavesNothingOpen) {
  // This text and test_lines repeat what two_chips() sets up. A change to the chips' labels, line
  // counts or line names must be made here too.
  const char* const chips =
      "The GPIO chips here: /dev/gpiochip0 'pinctrl-bcm2711' (58 lines), /dev/gpiochip1 "
      "'lptsend-test' (8 lines). Name one by its path, its name (gpiochip0) or its label";
  const char* const test_lines =
      "Its lines: 0 OUT, 1 CLOCK, 2 IN, 3 SPARE3, 4 SPARE4, 5 SPARE5 (in use by "
      "'lptsend-test-holder'), 6 SPARE6, 7 SPARE7";
  const char* const no_v2 =
      "This kernel lacks version 2 of the GPIO character device, which lptsend uses: Linux "
      "5.10 or later is needed";
  const char* const rule =
      "60-lptsend-gpio.rules does (SUBSYSTEM==\"gpio\", KERNEL==\"gpiochip*\", "
      "GROUP=\"gpio\", MODE=\"0660\", in /etc/udev/rules.d/";
  // The error code follows the cause: EACCES and EPERM give PermissionDenied, a missing or busy
  // chip or line gives DeviceUnavailable, and other failures such as EIO, ENOTTY and EINVAL give
  // DeviceIoError. The advice depends on the call as well: EINVAL from line_info points to the
  // kernel's version, from the output request to a line that cannot be driven, and from the input
  // request to bias=. A search that meets a chip it may not open reports that refusal, not an
  // unknown label, since the closed chip might be the one wanted.
  const std::vector<Refusal> cases = {
      {"/dev/gpiochip3:OUT,CLOCK,IN",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"opening /dev/gpiochip3: No such file or directory. ", chips}},
      {"7:OUT,CLOCK,IN", as_is, ErrorCode::DeviceUnavailable, {"opening /dev/gpiochip7: ", chips}},
      {"gpiochip0:17,27,22",
       [](FakeGpioCalls::State& state) { state.chips.clear(); },
       ErrorCode::DeviceUnavailable,
       {"opening /dev/gpiochip0", "no GPIO chip here at all (no /dev/gpiochip*)",
        "CONFIG_GPIO_CDEV"}},
      {"nosuch:OUT,CLOCK,IN",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"looking for the GPIO chip 'nosuch': no chip has that label or name. ", chips}},
      {"nosuch:OUT,CLOCK,IN",
       [](FakeGpioCalls::State& state) { state.chips["/dev/gpiochip0"].open_error = EACCES; },
       ErrorCode::PermissionDenied,
       {"looking for the GPIO chip 'nosuch': opening /dev/gpiochip0: Permission denied. ",
        "group 'gpio'"}},
      {"nosuch:OUT,CLOCK,IN",
       failing("chip_paths", EACCES),
       ErrorCode::PermissionDenied,
       {"listing the GPIO chips in /dev: Permission denied"}},
      {"gpiochip1:OUT,CLOCK,IN",
       failing("open", EACCES),
       ErrorCode::PermissionDenied,
       {"opening /dev/gpiochip1: Permission denied. Be a member of the device's group 'gpio' "
        "(usermod -aG gpio USER, then log in again) or be given access to /dev/gpiochip1"}},
      {"gpiochip1:OUT,CLOCK,IN",
       [](FakeGpioCalls::State& state) {
         // With the group root, the usual advice to join the device's group would mean joining
         // root's, so the message must propose a udev rule instead.
         state.fail["open"] = EACCES;
         state.node.group = "root";
       },
       ErrorCode::PermissionDenied,
       {"Only root may use /dev/gpiochip1 (mode 0660, owner root, group root): give a group "
        "access",
        rule, "udevadm trigger", "member of that group (usermod -aG gpio USER"}},
      {"gpiochip1:OUT,CLOCK,IN",
       [](FakeGpioCalls::State& state) {
         // EPERM must lead to the same explanation as EACCES. The group has no name here, only its
         // number, and must still be recognised as root's.
         state.fail["open"] = EPERM;
         state.node.group = "gid 0";  // no /etc/group, as in a bare initramfs
         // S_IFCHR marks a character device. The message shows only the permission bits, so this
         // value appears as "mode 0600".
         state.node.mode = S_IFCHR | 0600;
       },
       ErrorCode::PermissionDenied,
       {"Only root may use /dev/gpiochip1 (mode 0600, owner root, group gid 0)", rule}},
      {"gpiochip1:OUT,CLOCK,IN",
       [](FakeGpioCalls::State& state) {
         // Only the mode differs from the usual node. Membership of gpio would change nothing with
         // 0600, so the message must not advise it.
         state.fail["open"] = EACCES;
         state.node.mode = S_IFCHR | 0600;  // the group gpio, but no access for it
       },
       ErrorCode::PermissionDenied,
       {"/dev/gpiochip1 is mode 0600, owner root, group gpio: its group may not read and write "
        "it, so no group helps: give a group access",
        rule}},
      {"gpiochip1:OUT,CLOCK,IN",
       failing("open", EIO),
       ErrorCode::DeviceIoError,
       {"opening /dev/gpiochip1: Input/output error"}},
      {"gpiochip1:OUT,CLOCK,IN",
       failing("chip_info", ENOTTY),
       ErrorCode::DeviceIoError,
       {"reading the chip information of /dev/gpiochip1: Inappropriate ioctl for device. This "
        "is not a GPIO chip"}},
      {"gpiochip1:OUT,CLOCK,IN",
       failing("line_info", ENOTTY),
       ErrorCode::DeviceIoError,
       {"reading the line information of line 0 of /dev/gpiochip1: Inappropriate ioctl", no_v2}},
      {"lptsend-test:OUT,CLOCK,IN",
       failing("line_info", EINVAL),
       ErrorCode::DeviceIoError,
       {"line 0 of /dev/gpiochip1: Invalid argument. ", no_v2}},
      {"lptsend-test:OUT,CLK,IN",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"finding line CLK (CLOCK) on /dev/gpiochip1 ('lptsend-test'): the chip has no line of "
        "that name. ",
        test_lines}},
      {"lptsend-test:OUT,CLOCK,8",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"finding line 8 (IN) on /dev/gpiochip1 ('lptsend-test'): the chip has no line of that "
        "offset. ",
        test_lines}},
      {"pinctrl-bcm2711:GPIO17,GPIO99,GPIO22",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"finding line GPIO99 (CLOCK) on /dev/gpiochip0", "0 GPIO0, 1 GPIO1, ", "57 GPIO57"}},
      {"lptsend-test:OUT,CLOCK,0",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"finding the lines on /dev/gpiochip1: OUT (OUT) and IN (0) are the same line, 0. Name "
        "three different lines"}},
      {"lptsend-test:OUT,CLOCK,SPARE5",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"requesting as an input IN (line 5) of /dev/gpiochip1: Device or resource busy. Line 5 "
        "(SPARE5) is in use by 'lptsend-test-holder': end that program",
        "cannot be had until it lets it go"}},
      {"lptsend-test:SPARE5,CLOCK,IN",
       as_is,
       ErrorCode::DeviceUnavailable,
       {"requesting as outputs OUT and CLOCK (lines 5, 1) of /dev/gpiochip1: Device or resource "
        "busy. Line 5 (SPARE5) is in use by 'lptsend-test-holder'"}},
      {"lptsend-test:OUT,CLOCK,IN",
       failing("request outputs", EBUSY),
       ErrorCode::DeviceUnavailable,
       {"Device or resource busy. Another program or driver holds one of the lines"}},
      {"lptsend-test:OUT,CLOCK,IN",
       failing("request outputs", EINVAL),
       ErrorCode::DeviceIoError,
       {"requesting as outputs OUT and CLOCK", "cannot drive one of these lines as an output"}},
      {"lptsend-test:OUT,CLOCK,IN,bias=pull-up",
       failing("request input", EINVAL),
       ErrorCode::DeviceIoError,
       {"requesting as an input IN (line 2)", "leave out bias="}},
      {"lptsend-test:OUT,CLOCK,IN",
       failing("request input", EPERM),
       ErrorCode::PermissionDenied,
       {"requesting as an input IN (line 2) of /dev/gpiochip1: Operation not permitted",
        "group 'gpio'"}},
  };
  for (const Refusal& c : cases) {
    FakeGpioCalls::State state = two_chips();
    // The change comes after the two chips are built and before the port opens, so it can alter or
    // remove what is there.
    c.arrange(state);
    // Several rows share a setting, so the first expected part is added to tell them apart in a
    // failure.
    SCOPED_TRACE(std::string(c.setting) + ", " + c.says.front());
    auto port = port_on(state, c.setting);
    Status failed = port->open();
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, c.code);
    for (const char* part : c.says) {
      EXPECT_NE(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
    // Checked while the port still exists, so the closing is the work of open() itself and not of
    // the destructor.
    EXPECT_EQ(state.open_fds, 0) << "a refused chip and its requests are closed at once";
    EXPECT_TRUE(state.sets.empty());
    // Drops what open() logged, so that the check after release() sees only calls made by
    // release().
    state.log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    EXPECT_TRUE(state.log.empty()) << "nothing left to release after a refused open";
  }
}

// The chip asked for, gpiochip4, does not exist, so the error lists the chips there are. Listing
// opens each one to read its label, and one that refuses must keep its place in the list, with the
// reason where the label would be.
TEST(GpioRefusals, AChipThatCannotBeOpenedIsListedWithItsReason) {
  FakeGpioCalls::State state = two_chips();
  // Set on one chip alone, so gpiochip0 can still be opened and described beside it.
  state.chips["/dev/gpiochip1"].open_error = EACCES;
  auto port = port_on(state, "gpiochip4:1,2,3");
  Status failed = port->open();
  ASSERT_FALSE(succeeded(failed));
  EXPECT_NE(
      failed.error().message.find("/dev/gpiochip0 'pinctrl-bcm2711' (58 lines), /dev/gpiochip1 "
                                  "(cannot be opened: Permission denied)"),
      std::string::npos)
      << failed.error().message;
}

}  // namespace
}  // namespace lpt

// Every way the FTDI adapter can be refused, or fail during a run, over a
// fake chip: the message names the chip and says what to do.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakes/fake_ftdi_chip.h"
#include "fakes/status_check.h"
#include "link/waveforms.h"
#include "platform/linux/ftdi/ftdi_port.h"

namespace lpt {
namespace {

using testing::FakeFtdiChip;
using testing::SharedClock;

// Builds the port over a chip state that the test keeps, so a failure can be arranged before or
// after the open and the effects on the chip read back afterwards. make() parses the option text
// and hands the state to both the fake chip and the clock. The table test arranges first and
// expects open() to fail with nothing left open. The run test opens first, arranges afterwards and
// expects play() to fail. A test's state is declared before its port, so it outlives the port that
// still uses it.
const FtdiDevice kFt232h{{0x0403, 0x6014}, 1, 2, "1-1", "LPT0001", "FT232H fake", true};
// Its id 0403:6001 comes last in the order in which the ids are searched, so kFt232h is chosen
// even when this one is listed first.
const FtdiDevice kFt232r{{0x0403, 0x6001}, 1, 5, "1-3", "A10K", "FT232R USB UART", true};
// The final false goes with the empty serial and description. The message then says "serial
// unreadable" and names the node /dev/bus/usb/002/007, made from bus 2 and device 7 padded to
// three digits.
const FtdiDevice kUnreadable{{0x0403, 0x6014}, 2, 7, "2-4", "", "", false};

std::unique_ptr<Port> make(FakeFtdiChip::State& chip, const std::string& text) {
  Result<FtdiOptions> options = parse_ftdi_options(text);
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they do not compile in
  // a function that returns one.
  EXPECT_TRUE(options.ok()) << text;
  chip.cable = options.value();
  // The second argument is the setting as the messages quote it: an empty text gives "ftdi", and
  // "serial=LPT0002" gives "ftdi:serial=LPT0002", which the "another serial" case looks for.
  return make_ftdi_port_on(options.value(), text.empty() ? "ftdi" : "ftdi:" + text,
                           std::make_unique<FakeFtdiChip>(chip),
                           std::make_unique<SharedClock>(chip.now_ns));
}

// One way for open() to fail. `arrange` changes a fresh state before the port is made, and the
// strings in `says` must each occur somewhere in the message; their order is not checked.
struct Refusal {
  const char* what;
  std::string options;
  std::function<void(FakeFtdiChip::State&)> arrange;
  ErrorCode code;
  std::vector<std::string> says;
};

TEST(FtdiRefusals, EachRefusalOfTheOpenNamesTheChipItsCauseAndWhatToDo) {
  // Matched as one string, so the rules file and its target directory must stand next to each
  // other in the advice, one space apart.
  const std::string rule = "60-lptsend-ftdi.rules /etc/udev/rules.d/";
  // A case that leaves `devices` alone meets the fake's default chip, which the messages show as
  // 0403:6014 serial LPT0001 on bus 1 device 2.
  const std::vector<Refusal> cases = {
      {"nothing connected",
       "",
       [](auto& c) { c.devices.clear(); },
       ErrorCode::DeviceUnavailable,
       {"ftdi: no FTDI chip 0403:6014 or 0403:6010 or 0403:6011 or 0403:6001 is connected",
        "No FTDI device is present at all", "id=VVVV:PPPP"}},
      {"another serial",
       "serial=LPT0002",
       [](auto&) {},
       ErrorCode::DeviceUnavailable,
       {"ftdi:serial=LPT0002: no FTDI chip", "with serial number LPT0002",
        "FTDI devices present: 0403:6014 serial LPT0001 (FT232H fake) on bus 1 device 2",
        "Choose one with serial=SERIAL"}},
      {"only another id",
       "type=232R",
       [](auto&) {},
       ErrorCode::DeviceUnavailable,
       {"no FTDI chip 0403:6001 is connected", "serial LPT0001"}},
      {"a serial that cannot be read",
       "serial=X",
       [](auto& c) { c.devices = {kUnreadable}; },
       ErrorCode::DeviceUnavailable,
       {"0403:6014 serial unreadable (no access to /dev/bus/usb/002/007) on bus 2 device 7",
        "to read the serial numbers, install lptsend's udev rule", rule, "plugdev"}},
      {"two that fit",
       "",
       [](auto& c) {
         // Without serial= a chip whose serial cannot be read still counts as a fit. Both have the
         // id 0403:6014, so the port refuses to choose between them.
         c.devices = {kFt232h, kUnreadable};
       },
       ErrorCode::DeviceUnavailable,
       {"ftdi: 2 FTDI chips fit: 0403:6014 serial LPT0001", "; 0403:6014 serial unreadable",
        "Choose one with serial=SERIAL"}},
      {"the first id found wins",
       "",
       [](auto& c) {
         // The FT232R stands first in the list, yet 0403:6014 is searched before 0403:6001, so
         // only the FT232H is taken and this is not a case of two that fit.
         c.devices = {kFt232r, kFt232h};
         // The failing open makes the choice visible: its message names the chip that was picked.
         c.fail["open"] = -4;
         c.access_errno = EACCES;
       },
       ErrorCode::PermissionDenied,
       {"serial LPT0001"}},
      {"libusb cannot list",
       "",
       [](auto& c) {
         c.fail["find"] = -3;
         c.error = "libusb_get_device_list() failed";
       },
       ErrorCode::DeviceUnavailable,
       {"looking for FTDI chip 0403:6014 (ftdi): libusb_get_device_list() failed", "/dev/bus/usb"}},
      {"a port the chip lacks",
       "port=B",
       [](auto&) {},
       ErrorCode::DeviceUnavailable,
       {"port=B: the FTDI chip 0403:6014 serial LPT0001", "has port A only"}},
      {"permission",
       "",
       [](auto& c) {
         c.fail["open"] = -4;
         c.error = "libusb_open() failed";
         // This errno tells a missing permission from a chip that is gone: the "gone" case fails
         // the open with the same -4 but without it, and gets DeviceUnavailable instead of
         // PermissionDenied.
         c.access_errno = EACCES;
       },
       ErrorCode::PermissionDenied,
       {"opening interface A of the FTDI chip 0403:6014 serial LPT0001 (FT232H fake) on bus 1 "
        "device 2: "
        "libusb_open() failed",
        "/dev/bus/usb/001/002: Permission denied", rule, "udevadm control --reload",
        "run as root"}},
      {"ftdi_sio not detached",
       "",
       [](auto& c) {
         c.fail["open"] = -5;
         c.error = "unable to claim usb device";
         // The name of the driver bound to the interface selects the advice for a failed claim. In
         // the expected unbind command, 1-1:1.0 is the sysfs name of the interface: device path
         // 1-1, configuration 1, interface 0.
         c.driver = "ftdi_sio";
       },
       ErrorCode::DeviceUnavailable,
       {"unable to claim usb device", "ftdi_sio serial driver holds the interface",
        "libftdi could not detach it",
        "echo -n 1-1:1.0 | sudo tee /sys/bus/usb/drivers/ftdi_sio/unbind", "rmmod ftdi_sio"}},
      {"another program",
       "",
       [](auto& c) {
         c.fail["open"] = -5;
         // The same -5 as with ftdi_sio, but usbfs is the kernel's driver for programs that reach
         // USB from user space, so the advice is to end a program and not to unbind a driver.
         c.driver = "usbfs";
       },
       ErrorCode::DeviceUnavailable,
       {"Another program holds the interface (driver usbfs)", "end it"}},
      {"gone",
       "",
       [](auto& c) { c.fail["open"] = -4; },
       ErrorCode::DeviceUnavailable,
       {"went away or cannot be opened (/dev/bus/usb/001/002): plug it in again"}},
      {"no synchronous bit-bang",
       "",
       [](auto& c) { c.chip = FtdiChip::BM; },
       ErrorCode::DeviceIoError,
       {"the FTDI chip 0403:6014 serial LPT0001",
        "is an FT232BM, which has no synchronous bit-bang mode",
        "use an FT232H, FT2232H, FT4232H or FT232R"}},
      {"latency timer",
       "",
       [](auto& c) {
         // The setup steps from here on run on a chip that is already open, so these cases also
         // prove that a failed step closes it again.
         c.fail["latency"] = -1;
         c.error = "unable to set latency timer";
       },
       ErrorCode::DeviceIoError,
       {"setting the latency timer of the FTDI chip", "unable to set latency timer"}},
      {"bit mode",
       "",
       [](auto& c) { c.fail["bitmode"] = -1; },
       ErrorCode::DeviceIoError,
       {"setting synchronous bit-bang mode on the FTDI chip 0403:6014"}},
      {"read size",
       "",
       [](auto& c) { c.fail["chunk"] = -1; },
       ErrorCode::DeviceIoError,
       {"setting the read size of the FTDI chip"}},
      {"purge",
       "",
       [](auto& c) { c.fail["purge"] = -1; },
       ErrorCode::DeviceIoError,
       {"emptying the FIFOs of the FTDI chip"}},
      {"rate",
       "",
       [](auto& c) {
         c.fail["baud"] = -1;
         c.error = "Unsupported baudrate";
       },
       ErrorCode::DeviceIoError,
       {"setting the bit-bang rate", "Unsupported baudrate"}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtdiChip::State chip;
    c.arrange(chip);
    auto port = make(chip, c.options);
    Status failed = port->open();
    // The checks below read error(), which needs a failed status. ASSERT leaves the whole test, so
    // the cases after a failing one do not run.
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, c.code);
    for (const std::string& part : c.says) {
      EXPECT_NE(failed.error().message.find(part), std::string::npos) << failed.error().message;
    }
    EXPECT_FALSE(chip.open) << "a chip refused after its open is closed at once";
    // No pin byte may reach the cable of a refused chip, since it could move the lines of whatever
    // is attached.
    EXPECT_TRUE(chip.bytes.empty());
    // Dropping the entries made by the open leaves only what release() itself does to the chip,
    // which must be nothing.
    chip.log.clear();
    EXPECT_TRUE(succeeded(port->release()));
    EXPECT_TRUE(chip.log.empty()) << "nothing left to release";
    EXPECT_FALSE(succeeded(port->write_data(1))) << "not open";
  }
}

// The whole message is compared here, because the order matters: the cause found from the driver
// comes first and libftdi's text follows in brackets. That text blames the default FTDI driver,
// which would mislead while usbfs holds the interface.
TEST(FtdiRefusals, AChipInUseByAnotherProgramSaysSoBeforeLibftdisAdvice) {
  FakeFtdiChip::State chip;
  chip.fail["open"] = -5;
  chip.error = "unable to claim usb device. Make sure the default FTDI driver is not in use";
  chip.driver = "usbfs";
  auto port = make(chip, "");
  const Status failed = port->open();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message,
            "opening interface A of the FTDI chip 0403:6014 serial LPT0001 (FT232H fake) on bus 1 "
            "device 2: Another program holds the interface (driver usbfs): avrdude, openocd, "
            "flashrom or another lptsend; end it and try again (libftdi: unable to claim usb "
            "device. Make sure the default FTDI driver is not in use)");
}

TEST(FtdiRefusals, FailuresDuringTheRunAreDeviceErrorsNamingTheChip) {
  struct Case {
    const char* what;
    std::function<void(FakeFtdiChip::State&)> arrange;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"write",
       [](auto& c) {
         c.fail["write"] = -1;
         c.error = "usb bulk write failed";
       },
       "writing the pins of the FTDI chip 0403:6014 serial LPT0001 (FT232H fake) on bus 1 device "
       "2: "
       "usb bulk write failed (the chip unplugged?)"},
      {"read",
       [](auto& c) {
         c.fail["read"] = -1;
         c.error = "usb bulk read failed";
       },
       "reading the pins of the FTDI chip 0403:6014 serial LPT0001 (FT232H fake) on bus 1 device "
       "2: "
       "usb bulk read failed"},
      {"no samples", [](auto& c) { c.withhold_samples = true; },
       "reading the pins of the FTDI chip 0403:6014 serial LPT0001 (FT232H fake) on bus 1 device "
       "2: "
       "no samples came at all in 100"},
      {"stalled",
       [](auto& c) {
         // Room for 64 samples and one 64-byte packet held: not the 510.
         c.fifo = 64;
         c.max_packet_size = 64;
         c.error = "usb bulk write failed";
       },
       "writing the pins of the FTDI chip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFtdiChip::State chip;
    auto port = make(chip, "");
    ASSERT_TRUE(succeeded(port->open()));
    // Arranged only after the open has succeeded, so the failure strikes in play() and not in the
    // setup.
    c.arrange(chip);
    std::vector<std::uint8_t> samples(8);
    // One call covers both directions: play() writes pin bytes and reads samples back, so the
    // write cases and the read cases can fail in the same place.
    Status failed = port->play(exchange_waveform(0x55), 10'000, samples);
    ASSERT_FALSE(succeeded(failed));
    EXPECT_EQ(failed.error().code, ErrorCode::DeviceIoError);
    EXPECT_NE(failed.error().message.find(c.says), std::string::npos) << failed.error().message;
  }

  // read_status() fails through "pins" and not through "read", so the cases above do not cover it
  // and it gets a state and port of its own.
  FakeFtdiChip::State chip;
  auto port = make(chip, "");
  ASSERT_TRUE(succeeded(port->open()));
  chip.fail["pins"] = -1;
  chip.error = "read pins failed";
  Result<std::uint8_t> status = port->read_status();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("reading the pins of the FTDI chip"), std::string::npos);
}

}  // namespace
}  // namespace lpt

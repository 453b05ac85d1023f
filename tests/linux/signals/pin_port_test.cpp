// PinPort, the base of the adapters that drive their lines: what it keeps
// for every adapter, shown over one that logs its raw operations.

#include "platform/linux/signals/pin_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/status_check.h"

namespace lpt {
namespace {

using Log = std::vector<std::string>;

/// Logs every raw operation; `take` and `take_back` answer as set. Each
/// write also logs what the lines held recorded at that moment.
class LoggingPins : public PinPort {
 public:
  // Kept by the test and not by the port, so that the log can still be read after the port is
  // destroyed.
  struct Script {
    Log log;
    bool takes = true;
    bool takes_back = true;
  };

  // The key comes from make_pin_port, which the tests therefore use to build the port.
  LoggingPins(Key key, Script& script) : PinPort(key), script_(script) {}
  std::string describe() const override { return "pins"; }

 protected:
  // Logged before the answer, so a refused attempt is visible too.
  Status take() override {
    script_.log.push_back("take");
    if (!script_.takes) return PlatformError{ErrorCode::DeviceUnavailable, "refused"};
    return {};
  }
  void put_down() noexcept override { script_.log.push_back("put down"); }
  // Logs the value recorded at the time of the write. A signal in the middle of it finds the right
  // value to lower only if the recording came first; "write 3, recorded 0" would show the wrong
  // order.
  Status write_pins(std::uint8_t value) override {
    script_.log.push_back("write " + std::to_string(value) + ", recorded " +
                          std::to_string(lines().last()));
    return {};
  }
  Result<std::uint8_t> read_pins() override {
    script_.log.push_back("read");
    return std::uint8_t{0x20};
  }
  // Lowering at the end comes through here and not through write_pins, which is why the logs end
  // in "drive 0" and not in a write.
  bool drive(std::uint8_t value) noexcept override {
    script_.log.push_back("drive " + std::to_string(value));
    return true;
  }
  bool let_go() noexcept override {
    script_.log.push_back("let go");
    return true;
  }
  bool take_back() noexcept override { return script_.takes_back; }

 private:
  Script& script_;
};

TEST(PinPort, EveryWriteIsRecordedBeforeItIsMadeAndTheEndLowersOnce) {
  LoggingPins::Script script;
  std::unique_ptr<Port> port = make_pin_port<LoggingPins>(script);
  ASSERT_TRUE(succeeded(port->open()));
  EXPECT_TRUE(succeeded(port->open()));  // a second open takes nothing again
  ASSERT_TRUE(succeeded(port->write_data(3)));
  ASSERT_TRUE(port->read_status().ok());
  ASSERT_TRUE(succeeded(port->write_data(2)));
  EXPECT_TRUE(succeeded(port->release()));
  EXPECT_TRUE(succeeded(port->release()));
  port.reset();  // the destruction releases nothing more
  // The 2 written last leaves a line high, so one "drive 0" follows. The second open, the second
  // release and the destruction add nothing.
  EXPECT_EQ(script.log, (Log{"take", "write 3, recorded 3", "read", "write 2, recorded 2",
                             "drive 0", "let go", "put down"}));
}

TEST(PinPort, TheDestructionReleasesAnOpenPort) {
  LoggingPins::Script script;
  {
    std::unique_ptr<Port> port = make_pin_port<LoggingPins>(script);
    ASSERT_TRUE(succeeded(port->open()));
    ASSERT_TRUE(succeeded(port->write_data(1)));
  }
  // The inner scope ends the port's life before the log is compared, with no release called by the
  // test.
  EXPECT_EQ(script.log, (Log{"take", "write 1, recorded 1", "drive 0", "let go", "put down"}));
}

TEST(PinPort, AccessesBeforeTheOpenOrAfterARefusedOpenAreRefusedWithoutARawOperation) {
  for (const bool tried : {false, true}) {
    SCOPED_TRACE(tried ? "the open refused" : "never opened");
    LoggingPins::Script script;
    script.takes = false;
    std::unique_ptr<Port> port = make_pin_port<LoggingPins>(script);
    if (tried) {
      ASSERT_FALSE(succeeded(port->open()));
    }
    const Status written = port->write_data(1);
    ASSERT_FALSE(written.ok());
    // The name in the message is what describe() returns.
    EXPECT_EQ(written.error().message, "using pins: the port is not open");
    EXPECT_FALSE(port->read_status().ok());
    EXPECT_TRUE(succeeded(port->release()));
    port.reset();
    // After a refused take there is no "let go" or "put down", since nothing was obtained that
    // could be given back.
    EXPECT_EQ(script.log, tried ? Log{"take"} : Log{});
  }
}

}  // namespace
}  // namespace lpt

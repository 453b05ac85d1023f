// The one way both programs' runs end: whatever ends the work, even an
// exception nobody expected, ends it through the error report and the
// same finish.

#include "program/session_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>  // std::bad_variant_access
#include <vector>

#include "fakes/fake_port.h"
#include "fakes/rig.h"

namespace lpt {
namespace {

using testing::FakePort;
using testing::Rig;

/// What the error report shows for an exception.
std::string unexpected_line(const std::string& what) {
  return "Internal error (the run ended on an unexpected failure: " + what + ")";
}

TEST(SessionRunner, AnExceptionOfAnyTypeIsReportedAndEndsWithStatus5AndTheFilesClosed) {
  const struct {
    const char* what;
    std::function<void(LinkPort&)> fault;  // thrown from the work or its port
    std::string shown;
  } cases[] = {
      {"out of memory in the work", [](LinkPort&) { throw std::bad_alloc(); },
       unexpected_line("std::bad_alloc")},
      {"a variant read as what it is not", [](LinkPort&) { throw std::bad_variant_access(); },
       unexpected_line(std::bad_variant_access().what())},
      {"an adapter that throws on a write", [](LinkPort& port) { port.write_data(3); },
       unexpected_line("std::bad_alloc")},
      {"something that is no std::exception", [](LinkPort&) { throw 42; },
       unexpected_line("an exception of unknown type")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePort adapter;
    adapter.on_write = [](std::size_t, std::uint8_t) { throw std::bad_alloc(); };
    Rig rig(adapter);
    rig.files.add("FW.BIN", {1, 2, 3});
    ASSERT_TRUE(rig.files.open_input("FW.BIN").ok());
    ASSERT_TRUE(rig.files.any_open());
    const int status =
        run_to_its_end(rig.platform, adapter, [&](Termination&, ErrorReport&, LinkPort& port) {
          c.fault(port);
          return 0;
        });
    EXPECT_EQ(status, static_cast<int>(ExitStatus::PlatformFailure));
    // The report, broken at blanks into rows, then the key prompt.
    const std::vector<std::string>& shown = rig.console.lines();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Hit any key to return to system");
    std::string report;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) report += (i > 0 ? " " : "") + shown[i];
    EXPECT_EQ(report, c.shown);
    EXPECT_FALSE(rig.files.any_open());
  }
}

TEST(SessionRunner, TheWorksStatusOrItsRunEndedIsTheRunsAndTheFilesAreClosed) {
  for (const bool thrown : {false, true}) {
    SCOPED_TRACE(thrown ? "RunEnded" : "returned");
    FakePort adapter;
    Rig rig(adapter);
    rig.files.add("FW.BIN", {1, 2, 3});
    ASSERT_TRUE(rig.files.open_input("FW.BIN").ok());
    ASSERT_TRUE(rig.files.any_open());
    const int status =
        run_to_its_end(rig.platform, adapter, [&](Termination&, ErrorReport&, LinkPort&) -> int {
          if (thrown) throw RunEnded{130};
          return 4;
        });
    EXPECT_EQ(status, thrown ? 130 : 4);
    EXPECT_TRUE(rig.console.lines().empty());
    EXPECT_FALSE(rig.files.any_open());
  }
}

}  // namespace
}  // namespace lpt

// The signal trace, read back as a waveform viewer reads it: what the link
// drove, in order, with its times, around a fake adapter and around the
// simulated device.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/simulated_port.h"
#include "fakes/fake_port.h"
#include "fakes/reporting_fakes.h"
#include "fakes/rig.h"
#include "fakes/status_check.h"
#include "fakes/stopped_child.h"
#include "fakes/vcd_reader.h"
#include "link/exchange.h"
#include "link/link_port.h"
#include "platform/linux/signals/emergency.h"
#include "platform/linux/system/system_clock.h"
#include "platform/linux/trace/trace_port.h"
#include "platform/port.h"
#include "upload/bring_up_screen.h"

namespace lpt {
namespace {

using testing::FakePort;
using testing::read_vcd;
using testing::Rig;
using testing::VcdDump;

struct TraceFixture : ::testing::Test {
  void SetUp() override {
    path = ::testing::TempDir() + "lptsend_trace_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vcd";
  }
  void TearDown() override { ::unlink(path.c_str()); }

  std::unique_ptr<Port> traced(std::int64_t clock_step = 7) { return traced_to(path, clock_step); }
  /// A trace into `where`, which TearDown leaves alone.
  std::unique_ptr<Port> traced_to(const std::string& where, std::int64_t clock_step = 7) {
    auto backend = std::make_unique<FakePort>();
    fake = backend.get();
    return make_trace_port(std::move(backend), where,
                           std::make_unique<testing::SteppingMonotonicClock>(clock_step));
  }

  std::string path;
  FakePort* fake = nullptr;  // owned by the trace
};

const std::vector<int> kHandshakeBeginning = {8, 0, 2, 0};
// 0xA0 sent: bits 1 0 1 0 0 0 0 0, each as set-up, clock high, hold.
const std::vector<int> kRequestWrites = {1, 3, 1, 0, 2, 0, 1, 3, 1, 0, 2, 0,
                                         0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0};

std::vector<int> handshake_writes() {
  std::vector<int> all = kHandshakeBeginning;
  all.insert(all.end(), kRequestWrites.begin(), kRequestWrites.end());
  return all;
}

/// The link over a traced adapter, with an error report of its own.
struct LinkOver : testing::ReportingFakes {
  explicit LinkOver(Port& backend) : port(backend, errors), link(port, delay) {}
  testing::SteppingMonotonicClock unit_clock;
  testing::FakeSignalChecks signals;
  DelayUnit delay{signals, unit_clock};
  LinkPort port;
  Link link;
};

void drive_handshake(Link& link) {
  link.drive(8);
  link.lone_pulse();
  EXPECT_EQ(link.exchange_byte(0xA0), 0x80);
}

TEST_F(TraceFixture, AHandshakeReadsBackAsTheWritesAndSamplesTheLinkMade) {
  auto trace = traced();
  // The device answers 0x80: pin 12 high at the first sample only.
  fake->status = [](int read) -> std::uint8_t { return read == 0 ? 0xF8 : 0xD8; };
  LinkOver over(*trace);
  drive_handshake(over.link);
  EXPECT_TRUE(succeeded(trace->release()));
  EXPECT_EQ(fake->releases, 1);

  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  EXPECT_EQ(dump.header["$timescale"], "1ns");
  EXPECT_EQ(dump.header["$scope"], "module lpt");
  EXPECT_NE(dump.header["$version"].find("lptsend"), std::string::npos);
  EXPECT_EQ(dump.header["$comment"],
            "port fake delay unit not measured: the run ended before the wait before the file");
  EXPECT_EQ(dump.widths,
            (std::map<std::string, int>{
                {"data_out", 1}, {"clock", 1}, {"data", 8}, {"data_in", 1}, {"status", 8}}));

  std::vector<int> data = dump.values("data");
  EXPECT_EQ(data, handshake_writes()) << "every write, repeated values included";
  EXPECT_EQ(dump.values("data_in"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dump.values("status"),
            (std::vector<int>{0xF8, 0xD8, 0xD8, 0xD8, 0xD8, 0xD8, 0xD8, 0xD8}));
  // The single lines change only when their bit does: 8 sets both low.
  const std::vector<int> clock = dump.values("clock");
  ASSERT_FALSE(clock.empty());
  EXPECT_EQ(clock.front(), 0);
  for (std::size_t i = 1; i < clock.size(); ++i) EXPECT_NE(clock[i], clock[i - 1]);
  EXPECT_EQ(clock.size(), 1u + 2u * 9u) << "the first write, then nine pulses up and down";
  EXPECT_EQ(dump.values("data_out"), (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(TraceFixture, ASettingWithANewlineOrEndKeywordStaysInsideTheHeaderComment) {
  struct Case {
    std::string described;  // the port, as its setting gives it
    std::string comment;    // as the header's comment must hold it
  } cases[] = {
      {"sim:save=a\n$end\n#5\n1!", "sim:save=a\\x0a\\x24end\\x0a#5\\x0a1!"},
      {"sim:save=a $end $var wire 1 & x $end", "sim:save=a \\x24end \\x24var wire 1 & x \\x24end"},
      {"sim:save=\x1b[31mred\x07\\x", "sim:save=\\x1b[31mred\\x07\\x5cx"},
      {"sim:save=r\xc3\xa9sum\xe9.bin", "sim:save=r\xc3\xa9sum\xe9.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    auto trace = traced();
    fake->name = c.described;
    fake->status = [](int read) -> std::uint8_t { return read == 0 ? 0xF8 : 0xD8; };
    LinkOver over(*trace);
    drive_handshake(over.link);
    EXPECT_TRUE(succeeded(trace->release()));
    VcdDump dump = read_vcd(path);
    ASSERT_EQ(dump.problem, "");
    EXPECT_EQ(dump.header["$comment"], "port " + c.comment +
                                           " delay unit not measured: the run ended before the "
                                           "wait before the file");
    EXPECT_EQ(dump.values("data"), handshake_writes()) << "the records are read as before";
    EXPECT_EQ(dump.widths.size(), 5u);
  }
}

TEST_F(TraceFixture, TimesAreNanosecondsFromTheStartAndEachAccessHasItsOwn) {
  for (std::int64_t step : {0, 1, 250}) {
    SCOPED_TRACE(step);
    auto trace = traced(step);
    ASSERT_TRUE(succeeded(trace->open()));
    // Ends with the lines low, so release adds no record of its own.
    for (const std::uint8_t v : std::initializer_list<std::uint8_t>{1, 3, 3, 0}) {
      ASSERT_TRUE(succeeded(trace->write_data(v)));
    }
    ASSERT_TRUE(trace->read_status().ok());
    EXPECT_TRUE(succeeded(trace->release()));
    VcdDump dump = read_vcd(path);
    ASSERT_EQ(dump.problem, "") << "times strictly increase";
    std::vector<std::int64_t> times;
    for (const auto& c : dump.changes) {
      if ((c.name == "data" || c.name == "status") && c.time > 0) times.push_back(c.time);
    }
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t i = 0; i < times.size(); ++i) {
      // A clock that stands still still gives each access its own step.
      const std::int64_t expected =
          step > 1 ? step * static_cast<std::int64_t>(i + 1) : static_cast<std::int64_t>(i + 1);
      EXPECT_EQ(times[i], expected);
    }
  }
}

TEST_F(TraceFixture, ReleaseShowsTheLinesLeftLowAndHappensOnce) {
  auto trace = traced();
  ASSERT_TRUE(succeeded(trace->open()));
  ASSERT_TRUE(succeeded(trace->write_data(3)));
  EXPECT_TRUE(succeeded(trace->release()));
  EXPECT_TRUE(succeeded(trace->release()));
  EXPECT_EQ(fake->left, 0);
  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  EXPECT_EQ(dump.values("data"), (std::vector<int>{3, 0}));
  EXPECT_EQ(dump.values("clock"), (std::vector<int>{1, 0}));
  EXPECT_EQ(dump.values("data_out"), (std::vector<int>{1, 0}));
}

TEST_F(TraceFixture, ReleaseRecordsTheLinesGoingLowOnlyWhenOneWasHigh) {
  struct Case {
    std::vector<std::uint8_t> writes;
    std::vector<int> data, clock, data_out;  // as the dump shows them
  };
  const std::vector<Case> cases = {
      {{}, {}, {}, {}},
      {{0}, {0}, {0}, {0}},
      {{3, 0}, {3, 0}, {1, 0}, {1, 0}},
      {{8}, {8, 0}, {0}, {0}},
      {{0, 0xFD}, {0, 0xFD, 0}, {0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    auto trace = traced();
    ASSERT_TRUE(succeeded(trace->open()));
    for (std::uint8_t value : c.writes) ASSERT_TRUE(succeeded(trace->write_data(value)));
    EXPECT_TRUE(succeeded(trace->release()));
    VcdDump dump = read_vcd(path);
    ASSERT_EQ(dump.problem, "");
    EXPECT_EQ(dump.values("data"), c.data);
    EXPECT_EQ(dump.values("clock"), c.clock);
    EXPECT_EQ(dump.values("data_out"), c.data_out);
  }
}

TEST_F(TraceFixture, AStopAndItsResumeAreShownWithTheLinesTheAdapterLeftMeanwhile) {
  struct Case {
    StoppedLines stopped_lines;
    std::uint8_t before;    // the lines when the run stopped (clock low)
    std::vector<int> data;  // the data byte's records, from the write before the stop on
    std::vector<int> data_out;
    std::vector<std::string> comments;
  };
  const std::string stopped = "stopped (Ctrl+Z): data lines low, the adapter given back";
  const std::string continued = "continued: the adapter taken again, the lines as they were";
  const std::vector<Case> cases = {
      {StoppedLines::given_back, 1, {1, 0, 1, 3, 0}, {1, 0, 1, 0}, {stopped, continued}},
      // Nothing to lower: the comments alone.
      {StoppedLines::given_back, 0, {0, 3, 0}, {0, 1, 0}, {stopped, continued}},
      // The simulated device stops with the program: its lines stay.
      {StoppedLines::held,
       1,
       {1, 3, 0},
       {1, 0},
       {"stopped (Ctrl+Z): the lines held as they were", "continued"}},
  };
  // The first access after the resume: a write, a whole waveform of one
  // step, a stream of one; the stop's comments come before it each time.
  enum class Access { write, play, stream };
  Waveform lines_up;
  lines_up.add(3, 1);
  for (const Case& c : cases)
    for (const Access access : {Access::write, Access::play, Access::stream}) {
      SCOPED_TRACE(static_cast<int>(c.before));
      SCOPED_TRACE(static_cast<int>(access));
      std::unique_ptr<Port> trace;
      std::string problem;
      EXPECT_TRUE(testing::passes_across_stop_and_continue(
          [&] {
            auto inner = std::make_unique<FakePort>();
            inner->plays = access != Access::write;
            trace = make_trace_port(std::move(inner), path,
                                    std::make_unique<testing::SteppingMonotonicClock>(7), nullptr,
                                    nullptr, c.stopped_lines);
            return trace->open().ok() && trace->write_data(c.before).ok();
          },
          [&] {
            bool written = false;
            switch (access) {
              case Access::write: written = trace->write_data(3).ok(); break;
              case Access::play: written = trace->play(lines_up, 1'000, {}).ok(); break;
              case Access::stream:
                written = trace->play_stream(std::span(&lines_up, 1), 1'000, {}).ok();
                break;
            }
            (void)trace->release();
            const VcdDump dump = read_vcd(path);
            std::vector<std::string> comments;
            for (const auto& [at, text] : dump.comments) comments.push_back(text);
            // Each comment stands before the records it tells of: the stop's
            // right after the write before the stop.
            const bool ordered = dump.comments.size() == 2 &&
                                 dump.comments[0].first <= dump.comments[1].first &&
                                 dump.changes.size() > dump.comments[1].first &&
                                 dump.changes[dump.comments[0].first - 1].name == "data" &&
                                 dump.changes[dump.comments[0].first - 1].value == c.before;
            if (!ordered || comments != c.comments) {
              std::fprintf(stderr, "%zu comments, problem '%s'\n", comments.size(),
                           dump.problem.c_str());
            }
            return written && dump.problem.empty() && dump.values("data") == c.data &&
                   dump.values("data_out") == c.data_out && comments == c.comments && ordered;
          }));
      ::unlink(path.c_str());
    }
}

TEST_F(TraceFixture, AWaveformPlayedWholeIsRecordedStepByStepAtTheTimesOfItsUnits) {
  // The clock stands still: every time comes from the units.
  auto trace = traced(0);
  fake->plays = true;
  fake->status = [](int read) -> std::uint8_t { return read == 0 ? 0xF8 : 0xD8; };
  LinkOver over(*trace);
  drive_handshake(over.link);
  EXPECT_TRUE(succeeded(trace->release()));
  ASSERT_EQ(fake->played.size(), 2u) << "the pulse and the exchange, each whole";
  const std::int64_t unit = fake->play_units_ns[0];
  ASSERT_GT(unit, 0);

  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  EXPECT_EQ(dump.values("data"), handshake_writes());
  EXPECT_EQ(dump.values("data_in"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  // Within the exchange: the first sample two units after its first write,
  // the next three units after that.
  const std::vector<std::int64_t> reads = dump.times("status");
  ASSERT_EQ(reads.size(), 8u);
  const std::vector<std::int64_t> writes = dump.times("data");
  ASSERT_EQ(writes.size(), handshake_writes().size());
  EXPECT_EQ(reads[0] - writes[4], 2 * unit);
  EXPECT_EQ(reads[1] - reads[0], 3 * unit);
}

TEST_F(TraceFixture, AStreamIsRecordedExchangeByExchangeAndANoteBecomesAComment) {
  auto trace = traced(0);
  fake->plays = true;
  fake->window = 3;
  LinkOver over(*trace);
  EXPECT_EQ(over.link.exchanges_in_flight(), 3u) << "the trace passes the adapter's window on";
  const std::vector<std::int16_t> bytes = {0xA0, 0x0F, 0x81};
  std::vector<std::uint8_t> replies(bytes.size());
  over.link.exchange_bytes(bytes, replies);
  over.link.note("wrong reply at exchange 2; $end\n#5");
  EXPECT_TRUE(succeeded(trace->release()));
  EXPECT_EQ(fake->streams, std::vector<std::size_t>{3}) << "one stream reached the adapter";

  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  std::vector<int> writes;
  for (const std::int16_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const int out = (byte >> bit) & 1;
      writes.insert(writes.end(), {out, out | 2, out});
    }
  }
  writes.push_back(0);  // the release's lines low, after the last byte's 1
  EXPECT_EQ(dump.values("data"), writes);
  EXPECT_EQ(dump.values("data_in").size(), 24u);
  // Nothing in the note can end the comment or start a record.
  ASSERT_EQ(dump.comments.size(), 1u);
  EXPECT_EQ(dump.comments[0].second, "wrong reply at exchange 2; ?end?#5");
}

TEST_F(TraceFixture, TheMeasuredDelayUnitGoesIntoTheHeader) {
  // Still in the buffer, and in a regular file after the buffer was written
  // out (a long bring-up): the header's slot either way.
  for (const int accesses : {30, 50'000}) {
    SCOPED_TRACE(accesses);
    auto trace = traced();
    ASSERT_TRUE(succeeded(trace->open()));
    for (int i = 0; i < accesses; ++i) {
      ASSERT_TRUE(succeeded(trace->write_data(static_cast<std::uint8_t>(i & 3))));
    }
    trace->unit_measured(10'312);
    EXPECT_TRUE(succeeded(trace->release()));
    VcdDump dump = read_vcd(path);
    ASSERT_EQ(dump.problem, "");
    EXPECT_EQ(dump.header["$comment"],
              "port fake delay unit 10.312 us, timed over the wait before the file");
    EXPECT_EQ(dump.values("data").size(), static_cast<std::size_t>(accesses) + 1);
  }
}

TEST_F(TraceFixture, TheLastResortWritesOutWhatWasTracedAndTheLinesGoingLow) {
  struct Case {
    std::vector<std::uint8_t> writes;
    std::vector<int> data, clock, data_out;
  } cases[] = {
      // Stopped with the clock high: the trace must not end there.
      {{8, 0, 2}, {8, 0, 2, 0}, {0, 1, 0}, {0}},
      {{1, 3}, {1, 3, 0}, {0, 1, 0}, {1, 0}},
      // Already low: nothing is added.
      {{8, 0, 2, 0}, {8, 0, 2, 0}, {0, 1, 0}, {0}},
  };
  for (const Case& c : cases) {
    auto trace = traced();
    ASSERT_TRUE(succeeded(trace->open()));
    for (std::uint8_t v : c.writes) ASSERT_TRUE(succeeded(trace->write_data(v)));
    EXPECT_TRUE(read_vcd(path).values("data").empty()) << "buffered, not yet written";
    run_emergency_actions();
    VcdDump dump = read_vcd(path);
    ASSERT_EQ(dump.problem, "");
    EXPECT_EQ(dump.values("data"), c.data);
    EXPECT_EQ(dump.values("clock"), c.clock);
    EXPECT_EQ(dump.values("data_out"), c.data_out);
    // The end that follows adds nothing more.
    EXPECT_TRUE(succeeded(trace->release()));
    EXPECT_EQ(read_vcd(path).values("data"), c.data);
  }
}

TEST_F(TraceFixture, TheLastResortIsNotHeldUpByAPipeThatTakesNothing) {
  // A reader that stopped reading, its pipe full: the last resort must give
  // up and let the process end (the adapter's action runs after it).
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN) << "the pipe is full";
  auto trace = traced_to(fifo);
  ASSERT_TRUE(succeeded(trace->open()));
  ASSERT_TRUE(succeeded(trace->write_data(2)));
  run_emergency_actions();  // returns, with the rest left out
  // The run's end that follows (in a test) tells the trace unwritten.
  EXPECT_FALSE(succeeded(trace->release()));
  trace.reset();
  ::close(filler);
  ::close(reader);
  ::unlink(fifo.c_str());
}

TEST_F(TraceFixture, ALongRunIsWrittenWhole) {
  auto trace = traced();
  ASSERT_TRUE(succeeded(trace->open()));
  const int writes = 50'000;  // several times the buffer
  for (int i = 0; i < writes; ++i)
    ASSERT_TRUE(succeeded(trace->write_data(static_cast<std::uint8_t>(i & 3))));
  EXPECT_TRUE(succeeded(trace->release()));
  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  std::vector<int> data = dump.values("data");
  // The last write left lines high: release adds them going low.
  ASSERT_EQ(data.size(), static_cast<std::size_t>(writes) + 1);
  EXPECT_EQ(data.back(), 0);
  for (int i = 0; i < writes; ++i) {
    ASSERT_EQ(data[static_cast<std::size_t>(i)], i & 3) << "write " << i;
  }
}

// /dev/full opens, and every write to it fails with ENOSPC.
const char* const kFullDevice = "/dev/full";
const char* const kFullDeviceFailure =
    "writing the signal trace /dev/full: No space left on device";

TEST_F(TraceFixture, AWriteOfTheTraceThatFailsFailsTheAccessThatFilledTheBuffer) {
  auto trace = traced_to(kFullDevice);
  ASSERT_TRUE(succeeded(trace->open()));
  Status failed;
  std::size_t accesses = 0;
  // Far more than the buffer holds.
  while (failed.ok() && accesses < 100'000) {
    failed = trace->write_data(static_cast<std::uint8_t>(++accesses & 3));
  }
  ASSERT_FALSE(succeeded(failed));
  EXPECT_GT(accesses, 1u) << "buffered: the first accesses write nothing out";
  EXPECT_EQ(failed.error().code, ErrorCode::DeviceIoError);
  EXPECT_EQ(failed.error().message, kFullDeviceFailure);
  EXPECT_EQ(fake->writes.size(), accesses) << "the adapter had the write before the trace failed";

  // The dump cannot go on: the next access fails the same way.
  Result<std::uint8_t> status = trace->read_status();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, kFullDeviceFailure);

  const Status released = trace->release();
  ASSERT_FALSE(succeeded(released));
  EXPECT_EQ(released.error().message,
            std::string("the signal trace is incomplete: ") + kFullDeviceFailure);
  EXPECT_EQ(fake->releases, 1) << "the adapter is given back all the same";
}

TEST_F(TraceFixture, AWriteThatFailsAtReleaseFailsTheReleaseOnce) {
  auto trace = traced_to(kFullDevice);
  ASSERT_TRUE(succeeded(trace->open()));
  for (const std::uint8_t v : std::initializer_list<std::uint8_t>{8, 0, 2}) {
    ASSERT_TRUE(succeeded(trace->write_data(v)));
  }
  const Status released = trace->release();
  ASSERT_FALSE(succeeded(released));
  EXPECT_EQ(released.error().message,
            std::string("the signal trace is incomplete: ") + kFullDeviceFailure);
  EXPECT_TRUE(succeeded(trace->release())) << "told once";

  // The adapter's own failure comes first; the trace's goes to stderr.
  auto both = traced_to(kFullDevice);
  ASSERT_TRUE(succeeded(both->open()));
  ASSERT_TRUE(succeeded(both->write_data(1)));
  fake->release_error = PlatformError{ErrorCode::DeviceIoError, "the record"};
  ::testing::internal::CaptureStderr();
  const Status first = both->release();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string("lptsend: the signal trace is incomplete: ") + kFullDeviceFailure + "\n");
  ASSERT_FALSE(succeeded(first));
  EXPECT_EQ(first.error().message, "the record");
}

TEST_F(TraceFixture, APathThatCannotBeOpenedFailsTheOpenBeforeAnythingIsSent) {
  path = ::testing::TempDir() + "no_such_directory/trace.vcd";
  auto trace = traced();
  Status failed = trace->open();
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error().code, ErrorCode::FileNotFound);
  EXPECT_EQ(failed.error().message,
            "opening the signal trace " + path +
                " (LPTSEND_TRACE): No such file or directory. Name a file in a directory that "
                "exists and that you may write (LPTSEND_TRACE=" +
                path + ")");
  EXPECT_EQ(fake->releases, 1) << "the adapter is given back";
  EXPECT_TRUE(fake->writes.empty());
}

TEST_F(TraceFixture, TheAdaptersOwnFailuresPassThroughUnrecorded) {
  auto trace = traced();
  fake->open_error = PlatformError{ErrorCode::DeviceUnavailable, "opening fake: busy"};
  Status failed = trace->open();
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error().message, "opening fake: busy");
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no trace for a port that never opened";

  fake->open_error.reset();
  ASSERT_TRUE(succeeded(trace->open()));
  fake->write_error = PlatformError{ErrorCode::DeviceIoError, "writing fake: gone"};
  ASSERT_FALSE(succeeded(trace->write_data(2)));
  EXPECT_TRUE(succeeded(trace->release()));
  EXPECT_TRUE(read_vcd(path).values("data").empty());
}

TEST_F(TraceFixture, TheSimulatedDeviceLinksAtTheFirstAttemptThroughTheTrace) {
  auto trace = make_trace_port(std::make_unique<SimulatedPort>(SimOptions{}, "sim"), path,
                               make_monotonic_clock());
  EXPECT_EQ(trace->describe(), "sim, signal trace to " + path);
  Rig rig(*trace);
  bring_up_on_screen(rig.run_context);
  EXPECT_NE(rig.console.row_text(5).find("Uplink established."), std::string::npos);
  EXPECT_TRUE(succeeded(trace->release()));

  VcdDump dump = read_vcd(path);
  ASSERT_EQ(dump.problem, "");
  EXPECT_EQ(dump.values("data"), handshake_writes());
  EXPECT_EQ(dump.values("data_in"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dump.header["$comment"].rfind("port sim delay unit ", 0), 0u)
      << dump.header["$comment"];
}

}  // namespace
}  // namespace lpt

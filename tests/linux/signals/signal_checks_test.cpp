// Where a run looks at signals: the check points of the busy waits (with the
// fake checks), the keyboard's and the output's waits, and the system's
// checks acting on what the handlers recorded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_signal_checks.h"
#include "fakes/memory_files.h"
#include "fakes/rig.h"
#include "fakes/simulated_cable.h"
#include "link/bring_up.h"
#include "platform/linux/files/output_sink.h"
#include "platform/linux/signals/emergency.h"
#include "platform/linux/signals/system_signal_checks.h"
#include "platform/linux/terminal/tty_keyboard.h"
#include "upload/main_sequence.h"

namespace lpt {
namespace {

using namespace std::chrono_literals;
using testing::FakeSignalChecks;
using testing::Rig;
using testing::signal_status;

// Check points of a run on the rig (ips_count 0, the device links at the
// first attempt), in the order they come.
constexpr std::int64_t kCalibrationChecks = 1;
constexpr std::int64_t kAttemptChecks = 3 + 1 + 27;  // lone pulse, the pause, the exchange
constexpr std::int64_t kInitialWaitChecks = 60001;
constexpr std::int64_t kExchangeChecks = 27;
constexpr std::int64_t kProgressPauseChecks = 301;
constexpr std::int64_t kBeforeTransfer = kCalibrationChecks + kAttemptChecks + kInitialWaitChecks;

/// The simulated device keeping what it received, for a whole run.
struct SignalledRun {
  explicit SignalledRun(std::size_t file_size) : rig(cable.port, "F.BIN") {
    std::vector<std::uint8_t> bytes(file_size);
    for (std::size_t i = 0; i < file_size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    rig.files.add("F.BIN", bytes);
  }
  ExitStatus go() {
    return rig.run([&] { run_upload(rig.run_context); });
  }
  const std::vector<std::uint8_t>& received() const { return cable.received(); }
  testing::SimulatedCable cable;
  Rig rig;
};

TEST(SignalChecks, WithoutASignalTheRunKeepsEveryCountAndChecksOncePerUnitAndPause) {
  SignalledRun run(600);
  EXPECT_EQ(run.go(), ExitStatus::Completed);
  // The attempt's lone pulse and exchange, the initial wait, 601 exchanges
  // and the pauses after the two progress lines.
  const std::int64_t units =
      30 + kInitialWaitChecks + 601 * kExchangeChecks + 2 * kProgressPauseChecks;
  EXPECT_EQ(run.rig.delay.units_spent(), static_cast<std::uint64_t>(units));
  // Every unit once, the calibration window and the one attempt pause.
  EXPECT_EQ(run.rig.signals.checks, units + 2);
  EXPECT_EQ(attempt_pause(1000), 2001) << "the pause's steps do not include the check";
}

TEST(SignalChecks, ASignalEndsTheRunWithItsStatusFromEveryBusyWait) {
  struct Case {
    const char* phase;
    std::int64_t check;
    int signal_number;
    int last_row;  // the last row written before the end
    std::string last_row_text;
    std::size_t bytes_received;
  };
  const std::vector<Case> cases = {
      {"after the calibration window", 1, SIGINT, 2, "Calculating Bogus IPS...", 0},
      {"in the lone pulse", kCalibrationChecks + 2, SIGTERM, 4,
       "Initialising uplink daemon [.       ]", 0},
      {"after the attempt pause", kCalibrationChecks + 4, SIGHUP, 4,
       "Initialising uplink daemon [.       ]", 0},
      {"in the handshake exchange", kCalibrationChecks + 4 + 13, SIGINT, 4,
       "Initialising uplink daemon [.       ]", 0},
      {"at the first unit of the initial wait", kCalibrationChecks + kAttemptChecks + 1, SIGTERM, 5,
       " \xFE Uplink established.", 0},
      {"at the last unit of the initial wait", kBeforeTransfer, SIGHUP, 5,
       " \xFE Uplink established.", 0},
      {"in exchange 10 of the transfer", kBeforeTransfer + 10 * kExchangeChecks + 5, SIGINT, 8,
       " 0% completed...", 10},
      {"in the progress pause", kBeforeTransfer + 256 * kExchangeChecks + 150, SIGTERM, 8,
       " 42% completed...", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    SignalledRun run(600);
    run.rig.signals.fire_at(c.check, c.signal_number);
    EXPECT_EQ(run.go(), signal_status(c.signal_number));
    EXPECT_EQ(run.rig.signals.checks, c.check) << "ended at the check that fired";
    EXPECT_EQ(run.rig.console.row_text(c.last_row), c.last_row_text);
    EXPECT_EQ(run.rig.console.row_text(c.last_row + 1), "");
    EXPECT_EQ(run.received().size(), c.bytes_received);
  }
}

/// Installs a handler for SIGUSR1 without SA_RESTART for the object's life,
/// and sends it to this thread every 20 ms from another one after `delay`.
class InterruptingSignal {
 public:
  explicit InterruptingSignal(std::chrono::milliseconds delay) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
    const pthread_t target = pthread_self();
    sender_ = std::thread([this, target, delay] {
      std::this_thread::sleep_for(delay);
      while (!done_.load()) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  ~InterruptingSignal() {
    done_.store(true);
    sender_.join();
    sigaction(SIGUSR1, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
  std::atomic<bool> done_{false};
  std::thread sender_;
};

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2];
};

TEST(SignalChecks, AWaitForAKeyIsACheckPointAndNeverStartsOnceASignalIsRecorded) {
  {
    // Recorded before the wait: the wait does not start.
    Pipe input;
    FakeSignalChecks signals;
    signals.fire_at(1, SIGHUP);
    TtyKeyboard keyboard(input.fds[0], signals);
    try {
      (void)keyboard.wait_key();
      ADD_FAILURE() << "the wait did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(testing::status_of(ended), signal_status(SIGHUP));
    }
  }
  {
    // A signal interrupts the wait: its check may let the wait go on.
    Pipe input;
    FakeSignalChecks signals;
    TtyKeyboard keyboard(input.fds[0], signals);
    std::thread typist([&] {
      std::this_thread::sleep_for(200ms);
      (void)!write(input.fds[1], "k", 1);
    });
    {
      const InterruptingSignal interrupt(20ms);
      EXPECT_EQ(keyboard.wait_key(), "k");
    }
    typist.join();
    EXPECT_GE(signals.checks, 1) << "each interruption is checked, then the wait goes on";
  }
}

TEST(SignalChecks, AWriteBlockedUntilASignalComesIsACheckPoint) {
  for (const bool full_before : {true, false}) {
    // Full before the write: it blocks at once and the signal gives EINTR.
    // Not full: some bytes go out and the signal gives a short write.
    SCOPED_TRACE(full_before ? "EINTR" : "a short write");
    FakeSignalChecks signals;
    signals.fire_at(1, SIGTERM);
    Pipe output;  // nobody reads it, until the safety net below
    if (full_before) {
      ASSERT_EQ(fcntl(output.fds[1], F_SETFL, O_NONBLOCK), 0);
      while (write(output.fds[1], "filling", 7) > 0) {
      }
      ASSERT_EQ(fcntl(output.fds[1], F_SETFL, 0), 0);
    }
    // A write that does not end by the check would block for ever: after
    // 3 s the pipe is read empty, so the test fails instead.
    std::atomic<bool> finished{false};
    std::thread safety_net([&] {
      for (int tenth = 0; tenth < 30 && !finished.load(); ++tenth)
        std::this_thread::sleep_for(100ms);
      char sink_bytes[4096];
      while (!finished.load()) (void)!read(output.fds[0], sink_bytes, sizeof sink_bytes);
    });
    FdOutputSink sink(output.fds[1], "the pipe", &signals);
    const std::string bytes(1 << 20, 'x');
    {
      const InterruptingSignal interrupt(50ms);
      try {
        (void)sink.write_all(bytes);
        ADD_FAILURE() << "the write did not end the run";
      } catch (const RunEnded& ended) {
        EXPECT_EQ(testing::status_of(ended), signal_status(SIGTERM));
      }
    }
    finished.store(true);
    close(output.fds[1]);  // ends a read of the safety net
    output.fds[1] = -1;
    safety_net.join();
  }
}

TEST(SignalChecks, AStuckTerminalCannotHoldTheLastResortsWrite) {
  Pipe output;
  ASSERT_EQ(fcntl(output.fds[1], F_SETFL, O_NONBLOCK), 0);
  while (write(output.fds[1], "filling", 7) > 0) {
  }
  ASSERT_EQ(fcntl(output.fds[1], F_SETFL, 0), 0);
  FdOutputSink sink(output.fds[1], "the pipe");
  const auto start = std::chrono::steady_clock::now();
  sink.write_from_signal("restore", 7);  // gives up after its wait for room
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

/// In a death test's child: the program's handlers installed afresh and
/// their checks, handed to `body`.
void with_program_handlers(const std::function<void(SystemSignalChecks& signals)>& body) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) (void)signal(signal_number, SIG_DFL);
  install_signal_handlers();
  SystemSignalChecks signals;
  body(signals);
}

TEST(SystemSignalChecks, ARecordedSignalEndsTheRunOnceThroughItsNormalEnd) {
  EXPECT_EXIT(with_program_handlers([](SystemSignalChecks& signals) {
                signals.check_signals();  // nothing recorded: nothing happens
                if (signals.signal_recorded()) _exit(90);
                raise(SIGHUP);
                raise(SIGINT);  // masked while the first runs, recorded after it: the last resort
                _exit(91);
              }),
              ::testing::ExitedWithCode(128 + SIGHUP), "");

  EXPECT_EXIT(with_program_handlers([](SystemSignalChecks& signals) {
                raise(SIGTERM);
                if (!signals.signal_recorded()) _exit(92);
                int status = 0;
                try {
                  signals.check_signals();
                  _exit(93);
                } catch (const RunEnded& ended) {
                  status = ended.status;
                }
                signals.check_signals();  // the run is ending: no second end
                if (signals.signal_recorded()) _exit(95);
                // A run that ended otherwise still reports the signal.
                _exit(exit_status_after(0) == status ? status : 96);
              }),
              ::testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
}  // namespace lpt

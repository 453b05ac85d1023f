// The time of day from the system: the local time read once, then advanced
// by CLOCK_MONOTONIC at every reading.

#include "platform/linux/system/system_clock.h"
#include "platform/linux/files/open_retrying.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/linux/signals/emergency.h"
#include "platform/linux/system/time_of_day.h"

namespace lpt {

std::int64_t monotonic_nanoseconds() {
  std::timespec now{};
  // Fails only for an unknown clock or a bad pointer; both are fixed here,
  // and a clock that stood still would hang the calibration, so stop loudly
  // (with the terminal put back first).
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    run_emergency_actions();
    std::perror("lptsend: reading CLOCK_MONOTONIC");
    std::abort();
  }
  return to_nanoseconds(now);
}

namespace {

/// The local time of day now, with the monotonic reading beside it. When the
/// wall clock or the time zone cannot be read the day starts at 0: the
/// readings still advance correctly, only their origin is off.
ClockAnchor anchor_now() {
  ClockAnchor anchor;
  std::timespec wall{};
  const bool have_wall = clock_gettime(CLOCK_REALTIME, &wall) == 0;
  anchor.monotonic_nanoseconds = monotonic_nanoseconds();
  std::tm local{};
  tzset();
  if (have_wall && localtime_r(&wall.tv_sec, &local) != nullptr) {
    anchor.day_nanoseconds = day_nanoseconds(local, wall.tv_nsec);
  }
  return anchor;
}

class SystemClock final : public Clock {
 public:
  SystemClock() : anchor_(anchor_now()) {}

  /// One monotonic read (vDSO, no system call) and a little arithmetic: it
  /// is polled as fast as it can go during the delay calibration.
  float clock_seconds() override { return clock_seconds_at(anchor_, monotonic_nanoseconds()); }

 private:
  const ClockAnchor anchor_;
};

class SystemMonotonicClock final : public MonotonicClock {
 public:
  std::int64_t now_ns() override { return monotonic_nanoseconds(); }
};

/// The text of /proc/stat, read with read(2) into a fixed buffer (no
/// allocation beyond it): enough for the cpuN lines of a large machine.
std::string_view read_stat(std::array<char, 1 << 16>& buffer) {
  const int fd = open_retrying("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  while (size < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  (void)::close(fd);
  return {buffer.data(), size};
}

/// The second number of /proc/self/schedstat: how long the thread has
/// waited in a run queue, nanoseconds; -1 when it cannot be read.
std::int64_t run_queue_wait() {
  std::array<char, 128> buffer{};
  const int fd = open_retrying("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = 0;
  do {
    n = ::read(fd, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  (void)::close(fd);
  return n > 0 ? waited_from_schedstat({buffer.data(), static_cast<std::size_t>(n)}) : -1;
}

class SystemRunningTime final : public RunningTime {
 public:
  SystemRunningTime() {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    tick_ns_ = ticks > 0 ? kNanosecondsPerSecond / ticks : 0;
  }

  Reading now() override {
    Reading reading;
    reading.processor = ::sched_getcpu();
    if (reading.processor >= 0 && tick_ns_ > 0) {
      reading.stolen_ns = stolen_from_stat(read_stat(buffer_), reading.processor, tick_ns_);
      reading.stolen_step_ns = tick_ns_;
    }
    reading.waited_ns = run_queue_wait();
    reading.continues = continues_seen();
    std::timespec thread{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread) == 0) {
      reading.thread_ns = to_nanoseconds(thread);
    }
    reading.wall_ns = monotonic_nanoseconds();
    // The processor again: a move in between makes the steal unusable.
    if (::sched_getcpu() != reading.processor) reading.processor = -1;
    return reading;
  }

 private:
  std::int64_t tick_ns_ = 0;
  std::array<char, 1 << 16> buffer_{};
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

std::unique_ptr<MonotonicClock> make_monotonic_clock() {
  return std::make_unique<SystemMonotonicClock>();
}

std::unique_ptr<RunningTime> make_running_time() { return std::make_unique<SystemRunningTime>(); }

std::int64_t waited_from_schedstat(std::string_view schedstat) {
  // "ran waited timeslices\n", the first two in nanoseconds.
  std::int64_t ran = 0, waited = 0;
  const char* end = schedstat.data() + schedstat.size();
  auto [after_ran, ran_error] = std::from_chars(schedstat.data(), end, ran);
  if (ran_error != std::errc() || after_ran == end || *after_ran != ' ') return -1;
  const std::from_chars_result read_waited = std::from_chars(after_ran + 1, end, waited);
  return read_waited.ec == std::errc() && waited >= 0 ? waited : -1;
}

std::int64_t stolen_from_stat(std::string_view stat, int processor, std::int64_t tick_ns) {
  const std::string name = "cpu" + std::to_string(processor) + " ";
  for (std::size_t at = 0; at < stat.size();) {
    const std::size_t end = std::min(stat.find('\n', at), stat.size());
    const std::string_view line = stat.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(name)) continue;
    // user nice system idle iowait irq softirq steal ...
    std::string_view rest = line.substr(name.size());
    std::int64_t value = 0;
    for (int field = 0; field < 8; ++field) {
      while (rest.starts_with(' ')) rest.remove_prefix(1);
      const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
      if (error != std::errc()) return 0;
      rest.remove_prefix(static_cast<std::size_t>(stop - rest.data()));
    }
    return value * tick_ns;
  }
  return 0;
}

}  // namespace lpt

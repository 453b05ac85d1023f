#include "platform/linux/trace/trace_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/linux/files/output_guard.h"
#include "platform/linux/files/output_sink.h"
#include "platform/linux/signals/emergency.h"
#include "platform/linux/signals/signal_actions.h"
#include "platform/linux/terminal/system_terminal.h"
#include "platform/linux/trace/vcd_records.h"

namespace lpt {

namespace {

class TracePort final : public Port {
 public:
  TracePort(std::unique_ptr<Port> inner, std::string path, std::unique_ptr<MonotonicClock> clock,
            const OutputGuard* guard, SignalChecks* signals, StoppedLines stopped_lines)
      : inner_(std::move(inner)),
        path_(std::move(path)),
        clock_(std::move(clock)),
        guard_(guard != nullptr ? *guard : OutputGuard()),
        signals_(signals),
        stopped_lines_(stopped_lines) {}
  ~TracePort() override { (void)release(); }

  Status open() override {
    if (fd_.load() >= 0) return {};
    if (Status failed = inner_->open(); !failed.ok()) return failed;
    Result<int> opened = guard_.open_for_writing(
        path_, 0666, "opening the signal trace " + path_ + " (LPTSEND_TRACE)",
        "LPTSEND_TRACE=" + path_, signals_);
    if (!opened.ok()) {
      (void)inner_->release();
      return opened.error();
    }
    const int fd = opened.value();
    struct stat kind {};
    regular_file_ = ::fstat(fd, &kind) == 0 && S_ISREG(kind.st_mode);
    actions_ = SignalActions(this,
                             {.emergency = &TracePort::emergency_flush,
                              .stop = &TracePort::on_stop,
                              .resume = &TracePort::on_resume},
                             "the signal trace");
    if (!actions_.status().ok()) {
      (void)::close(fd);
      (void)inner_->release();
      return actions_.status();
    }
    fd_.store(fd);
    start_ns_ = clock_->now_ns();
    write_header();
    return {};
  }

  Status write_data(std::uint8_t value) override {
    if (Status failed = inner_->write_data(value); !failed.ok()) return failed;
    if (Status failed = record_stop(); !failed.ok()) return failed;
    return record_write(value, now());
  }

  Result<std::uint8_t> read_status() override {
    Result<std::uint8_t> status = inner_->read_status();
    if (!status.ok()) return status;
    if (Status failed = record_stop(); !failed.ok()) return failed.error();
    if (Status failed = record_read(status.value(), now()); !failed.ok()) return failed.error();
    return status;
  }

  bool plays_waveforms() const override { return inner_->plays_waveforms(); }
  bool lives_in_simulated_time() const override { return inner_->lives_in_simulated_time(); }
  /// Not recorded: the lines stay as they are.
  Status pass_units(std::int64_t units) override { return inner_->pass_units(units); }

  /// Written into the header's slot while the header is still in the
  /// buffer (as it is after any bring-up: the buffer holds 64 KiB), else
  /// into a regular file where the header lies; a header already sent down
  /// a pipe keeps "not measured".
  void unit_measured(std::int64_t unit_ns) override {
    inner_->unit_measured(unit_ns);
    const int fd = fd_.load();
    if (fd < 0) return;
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f us, timed over the wait before the file",
                  static_cast<double>(unit_ns) / 1000.0);
    const std::string slot = vcd_unit_slot(measured);
    if (header_in_buffer_) {
      slot.copy(buffer_ + unit_slot_, slot.size());
    } else if (regular_file_) {
      // A header that cannot be rewritten keeps "not measured"; the trace
      // is whole all the same.
      (void)::pwrite(fd, slot.data(), slot.size(), static_cast<off_t>(unit_slot_));
    }
  }

  /// Recorded as the adapter played it: each step's write and sample at
  /// the time its units put it, from the start of the play on.
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override {
    Result<std::int64_t> start = begin_play();
    if (!start.ok()) return start.error();
    if (Status failed = inner_->play(waveform, unit_ns, samples); !failed.ok()) return failed;
    return record_played(std::span(&waveform, 1), start.value(), unit_ns, samples);
  }

  std::size_t exchanges_in_flight() const override { return inner_->exchanges_in_flight(); }

  /// Recorded as play() records each waveform, one after the other: the
  /// trace holds every exchange that reached the wire.
  Status play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                     std::span<std::uint8_t> samples) override {
    Result<std::int64_t> start = begin_play();
    if (!start.ok()) return start.error();
    if (Status failed = inner_->play_stream(waveforms, unit_ns, samples); !failed.ok())
      return failed;
    return record_played(waveforms, start.value(), unit_ns, samples);
  }

  /// A comment line after the last record. One that finds no room, and
  /// cannot make it, is left out: the next record fails the same way.
  void note(std::string_view line) override {
    inner_->note(line);
    if (fd_.load() < 0) return;
    const std::string comment = vcd_comment(line);
    if (pending_ + comment.size() > kBufferSize && !drain().ok()) return;
    text(comment);
    commit();
  }

  /// The inner port's failure comes first; the trace's own follows it on
  /// standard error when both fail.
  Status release() override {
    // No check point from here on: the release runs at the run's end. Nor
    // a write that waits for ever on a reader that takes nothing.
    signals_ = nullptr;
    if (const int fd = fd_.load(); fd >= 0 && !regular_file_) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    Status inner_failed = inner_->release();
    if (fd_.load() < 0) return inner_failed;
    actions_.reset();
    (void)record_stop();  // a failure shows in the drain below
    const std::uint8_t last = data_.load(std::memory_order_relaxed);
    if (written_ && last != 0 && make_room().ok()) {
      // The inner port has just set every data line low; show it.
      time_step(now());
      pending_ += vcd_data(buffer_ + pending_, 0, last);
      commit();
    }
    Status failed = drain();
    const int fd = fd_.exchange(-1);
    if (fd >= 0 && ::close(fd) != 0 && failed.ok()) {
      failed = errno_error(errno, "closing the signal trace " + path_);
    }
    if (failed.ok()) return inner_failed;
    PlatformError incomplete = failed.error();
    incomplete.message = "the signal trace is incomplete: " + incomplete.message;
    if (inner_failed.ok()) return incomplete;
    std::fprintf(stderr, "lptsend: %s\n", as_shown_on_screen(incomplete.message).c_str());
    return inner_failed;
  }

  std::string describe() const override {
    return inner_->describe() + ", signal trace to " + path_;
  }

 private:
  /// A stop taken before the play is recorded first; the play's start is
  /// now, and never before the last record.
  Result<std::int64_t> begin_play() {
    if (Status failed = record_stop(); !failed.ok()) return failed.error();
    return std::max(now(), last_time_.load(std::memory_order_relaxed) + 1);
  }

  /// The waveforms' writes and samples from `start` on, each step held its
  /// units of `unit_ns`.
  Status record_played(std::span<const Waveform> waveforms, std::int64_t start,
                       std::int64_t unit_ns, std::span<const std::uint8_t> samples) {
    std::int64_t at = start;
    std::size_t taken = 0;
    for (const Waveform& waveform : waveforms) {
      for (const Waveform::Step& step : waveform) {
        if (Status failed = record_write(step.data, at); !failed.ok()) return failed;
        at += step.hold_units * unit_ns;
        if (step.sample) {
          if (Status failed = record_read(samples[taken++], at); !failed.ok()) return failed;
        }
      }
    }
    return {};
  }

  static constexpr std::size_t kBufferSize = 1 << 16;

  void write_header() {
    std::size_t slot = 0;
    text(vcd_header(inner_->describe(),
                    "not measured: the run ended before the wait before the file", slot));
    unit_slot_ = slot;
    commit();
  }

  std::int64_t now() { return clock_->now_ns() - start_ns_; }

  Status record_write(std::uint8_t value, std::int64_t at) {
    if (Status failed = make_room(); !failed.ok()) return failed;
    time_step(at);
    const std::uint8_t changed =
        written_ ? static_cast<std::uint8_t>(value ^ data_.load(std::memory_order_relaxed)) : 0xFF;
    pending_ += vcd_data(buffer_ + pending_, value, changed);
    data_.store(value, std::memory_order_relaxed);
    written_ = true;
    commit();
    return {};
  }

  /// The stop and the resume recorded by the signal actions, written out
  /// at the first access after them (never from the actions themselves: a
  /// stop may be taken inside a drain). With the lines given back, data out
  /// and the clock go low at the stop and are driven as they were at the
  /// resume; each end has a comment saying what happened.
  Status record_stop() {
    const std::size_t count = pauses_taken_;
    pauses_taken_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (Status failed = record_pause(pauses_[i].stopped, pauses_[i].resumed); !failed.ok())
        return failed;
    }
    return {};
  }

  Status record_pause(std::int64_t stopped, std::int64_t resumed) {
    const bool given_back = stopped_lines_ == StoppedLines::given_back;
    const std::uint8_t lines = data_.load(std::memory_order_relaxed);
    if (Status failed =
            comment(given_back ? "stopped (Ctrl+Z): data lines low, the adapter given back"
                               : "stopped (Ctrl+Z): the lines held as they were");
        !failed.ok()) {
      return failed;
    }
    if (given_back && lines != 0) {
      if (Status failed = record_write(0, stopped); !failed.ok()) return failed;
    }
    if (Status failed =
            comment(given_back ? "continued: the adapter taken again, the lines as they were"
                               : "continued");
        !failed.ok()) {
      return failed;
    }
    if (given_back && lines != 0) {
      if (Status failed = record_write(lines, resumed); !failed.ok()) return failed;
    }
    return {};
  }

  /// A "$comment ... $end" line between the records.
  Status comment(std::string_view what) {
    if (Status failed = make_room(); !failed.ok()) return failed;
    text("$comment ");
    text(what.substr(0, kLongestVcdRecord - 16));
    text(" $end\n");
    commit();
    return {};
  }

  /// Stop and resume actions: only note the time (ordinary code, at a
  /// check point, but possibly inside a drain of the buffer).
  static void on_stop(void* context) {
    auto* self = static_cast<TracePort*>(context);
    self->stop_pending_ = self->now();
  }
  /// Also after a stop from outside (SIGSTOP), which has no stop action:
  /// nothing to record then.
  static void on_resume(void* context) {
    auto* self = static_cast<TracePort*>(context);
    const std::int64_t stopped = std::exchange(self->stop_pending_, -1);
    if (stopped < 0) return;
    const std::int64_t resumed = self->now();
    if (self->pauses_taken_ < kPausesKept) {
      self->pauses_[self->pauses_taken_++] = {stopped, resumed};
    } else {
      // One pause from the last kept to this one: the lines were low
      // through most of it.
      self->pauses_[kPausesKept - 1].resumed = resumed;
    }
  }

  Status record_read(std::uint8_t status, std::int64_t at) {
    if (Status failed = make_room(); !failed.ok()) return failed;
    time_step(at);
    pending_ += vcd_status(buffer_ + pending_, status);
    commit();
    return {};
  }

  /// A time stamp at `at` (nanoseconds since the trace was opened), or just
  /// after the last one when that is not later.
  void time_step(std::int64_t at) {
    const std::int64_t last = last_time_.load(std::memory_order_relaxed);
    const std::int64_t t = at <= last ? last + 1 : at;
    last_time_.store(t, std::memory_order_relaxed);
    pending_ += vcd_time_step(buffer_ + pending_, t);
  }
  /// Appends behind the committed text; long header texts are cut to fit.
  void text(std::string_view part) {
    const std::size_t room = kBufferSize - pending_;
    const std::size_t n = part.size() < room ? part.size() : room;
    part.copy(buffer_ + pending_, n);
    pending_ += n;
  }
  /// What was appended becomes visible to the signal-time flush.
  void commit() { committed_.store(pending_, std::memory_order_release); }

  Status make_room() {
    if (pending_ + kLongestVcdRecord <= kBufferSize) return {};
    return drain();
  }
  /// Writes out every committed byte and empties the buffer. A write that
  /// a signal interrupts is a check point (the run may end there) until the
  /// release.
  Status drain() {
    const int fd = fd_.load();
    if (fd < 0) return {};
    Status failed;
    while (failed.ok() && flushed_.load() < committed_.load()) {
      const int e = write_some(fd);
      if (e == EINTR) {
        if (signals_ != nullptr) signals_->check_signals();
      } else if (e == EAGAIN || e == EWOULDBLOCK) {
        // Only at the release, where a reader that takes nothing must not
        // hold the end of the run.
        if (!room_soon(fd)) {
          failed = PlatformError{ErrorCode::DeviceIoError,
                                 "writing the signal trace " + path_ +
                                     ": its reader took nothing for a second, the rest is lost"};
        }
      } else if (e != 0) {
        failed = errno_error(e, "writing the signal trace " + path_);
      }
    }
    if (failed.ok()) {
      committed_.store(0);
      flushed_.store(0);
      pending_ = 0;
      header_in_buffer_ = false;
    }
    return failed;
  }

  /// One write(2) of committed bytes, flushed_ moved past what it wrote; 0
  /// or the errno value (EIO for a write that made no progress). Into a
  /// regular file, which never blocks for long, the terminating signals
  /// wait meanwhile, so that the last resort never flushes over a write
  /// under way; elsewhere (a pipe nobody reads) they may come, and the last
  /// resort then leaves the rest unwritten rather than write it twice.
  int write_some(int fd) {
    const std::size_t from = flushed_.load();
    const std::size_t to = committed_.load();
    std::optional<SignalsBlocked> held;
    if (regular_file_) held.emplace(recorded_signals());
    draining_.store(true);
    const ssize_t n = ::write(fd, buffer_ + from, to - from);
    const int e = n < 0 ? errno : n == 0 ? EIO : 0;
    if (n > 0) flushed_.store(from + static_cast<std::size_t>(n));
    draining_.store(false);
    return e;
  }

  /// The last resort of a signal: writes out what is committed and not yet
  /// written (unless the run was itself writing), then a record of the data
  /// lines going low, as the adapter's own action leaves them right after.
  /// The process ends next; the file closes with it. A pipe that takes
  /// nothing (its reader stopped) holds it up at most kSignalWriteWaitMs a
  /// write: what does not fit is left out, and the adapter's own action,
  /// registered before, still runs. Async-signal-safe: fcntl(2) and write(2)
  /// on prepared state, the record built on the stack.
  static void emergency_flush(void* context) {
    auto* self = static_cast<TracePort*>(context);
    const int fd = self->fd_.load();
    if (fd < 0 || self->draining_.load()) return;
    if (!self->regular_file_) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    const std::size_t from = self->flushed_.load();
    const std::size_t to = self->committed_.load();
    if (!write_all_from_signal(fd, self->buffer_ + from, to - from)) return;
    self->flushed_.store(to);
    const std::uint8_t data = self->data_.load(std::memory_order_relaxed);
    if (data == 0) return;
    char record[kLongestVcdRecord];
    const std::size_t size =
        vcd_lines_low(record, self->last_time_.load(std::memory_order_relaxed) + 1, data);
    if (write_all_from_signal(fd, record, size)) self->data_.store(0, std::memory_order_relaxed);
  }

  const std::unique_ptr<Port> inner_;
  const std::string path_;
  const std::unique_ptr<MonotonicClock> clock_;
  const OutputGuard guard_;
  /// Where a write blocked until a signal came is a check point; null from
  /// the release on (it runs in destructors).
  SignalChecks* signals_;
  const StoppedLines stopped_lines_;
  std::int64_t start_ns_ = 0;
  /// The stops taken since the last record (several may come in one long
  /// wait), each from its stop action to its resume action, in trace time;
  /// written out at the next record. Only ordinary code touches them (the
  /// actions run at a check point).
  struct Pause {
    std::int64_t stopped;
    std::int64_t resumed;
  };
  static constexpr std::size_t kPausesKept = 32;
  std::array<Pause, kPausesKept> pauses_{};
  std::size_t pauses_taken_ = 0;
  std::int64_t stop_pending_ = -1;
  bool regular_file_ = false;
  /// Where the header's delay-unit text starts, in the file and, until the
  /// first drain, in the buffer.
  std::size_t unit_slot_ = 0;
  bool header_in_buffer_ = true;
  // Read by the last resort, hence atomic; relaxed, as only this thread
  // writes them.
  std::atomic<std::int64_t> last_time_{0};
  std::atomic<std::uint8_t> data_{0};
  // A 64-bit atomic is a lock on some 32-bit targets (armv6): a handler
  // taking it could wait for ever on the thread it interrupted.
  static_assert(std::atomic<std::int64_t>::is_always_lock_free);
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
  bool written_ = false;
  SignalActions actions_;

  // Shared with the signal-time flush, hence atomic (and lock-free).
  std::atomic<int> fd_{-1};
  std::atomic<std::size_t> committed_{0};
  std::atomic<std::size_t> flushed_{0};
  std::atomic<bool> draining_{false};
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::size_t pending_ = 0;  // appended, maybe not yet committed
  char buffer_[kBufferSize];
};

}  // namespace

std::unique_ptr<Port> make_trace_port(std::unique_ptr<Port> inner, std::string path,
                                      std::unique_ptr<MonotonicClock> clock,
                                      const OutputGuard* guard, SignalChecks* signals,
                                      StoppedLines stopped_lines) {
  return std::make_unique<TracePort>(std::move(inner), std::move(path), std::move(clock), guard,
                                     signals, stopped_lines);
}

}  // namespace lpt

#include "platform/linux/trace_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/linux/signal_actions.h"

namespace lpt {

namespace {

// One-character identifiers of the dump's variables.
constexpr char kDataOutId = '!';
constexpr char kClockId = '"';
constexpr char kDataId = '#';
constexpr char kDataInId = '$';
constexpr char kStatusId = '%';

class TracePort final : public Port {
 public:
  TracePort(std::unique_ptr<Port> inner, std::string path, std::unique_ptr<MonotonicClock> clock)
      : inner_(std::move(inner)), path_(std::move(path)), clock_(std::move(clock)) {}
  ~TracePort() override { release(); }

  Status open() override {
    if (fd_.load() >= 0) return std::nullopt;
    if (Status failed = inner_->open()) return failed;
    int fd;
    do {
      fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int e = errno;
      inner_->release();
      return errno_error(e, "opening the signal trace " + path_ + " (LPTSEND_TRACE)");
    }
    actions_ = SignalActions(this, {.emergency = &TracePort::emergency_flush}, "the signal trace");
    if (actions_.status()) {
      (void)::close(fd);
      inner_->release();
      return actions_.status();
    }
    fd_.store(fd);
    start_ns_ = clock_->now_ns();
    write_header();
    return std::nullopt;
  }

  Status write_data(std::uint8_t value) override {
    if (Status failed = inner_->write_data(value)) return failed;
    return record_write(value, now());
  }

  Result<std::uint8_t> read_status() override {
    Result<std::uint8_t> status = inner_->read_status();
    if (!status.ok()) return status;
    if (Status failed = record_read(status.value(), now())) return *failed;
    return status;
  }

  bool plays_waveforms() const override { return inner_->plays_waveforms(); }

  /// Recorded as the adapter played it: each step's write and sample at
  /// the time its units put it, from the start of the play on.
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override {
    // Not before the last record: the play began after it.
    const std::int64_t start = std::max(now(), last_time_ + 1);
    if (Status failed = inner_->play(waveform, unit_ns, samples)) return failed;
    std::int64_t at = start;
    std::size_t taken = 0;
    for (const Waveform::Step& step : waveform) {
      if (Status failed = record_write(step.data, at)) return failed;
      at += step.hold_units * unit_ns;
      if (step.sample) {
        if (Status failed = record_read(samples[taken++], at)) return failed;
      }
    }
    return std::nullopt;
  }

  void release() override {
    inner_->release();
    if (fd_.load() < 0) return;
    actions_.reset();
    if (written_ && data_ != 0 && !make_room()) {
      // The inner port has just set every data line low; show it.
      time_step(now());
      record_data(0, data_);
      commit();
    }
    Status failed = drain();
    const int fd = fd_.exchange(-1);
    if (fd >= 0 && ::close(fd) != 0 && !failed) failed = errno_error(errno, "closing " + path_);
    if (failed)
      std::fprintf(stderr, "lptsend: signal trace incomplete: %s\n", failed->location.c_str());
  }

  std::string describe() const override {
    return inner_->describe() + ", signal trace to " + path_;
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  static constexpr std::size_t kLongestRecord = 96;

  void write_header() {
    char date[64] = "unknown";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
      std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local);
    text("$date\n\t"), text(date), text("\n$end\n");
    text("$version\n\tlptsend " LPTSEND_VERSION "\n$end\n");
    text("$comment\n\tport "), text(inner_->describe()), text("\n$end\n");
    text("$timescale 1ns $end\n$scope module lpt $end\n");
    text("$var wire 1 ! data_out $end\n$var wire 1 \" clock $end\n");
    text("$var wire 8 # data [7:0] $end\n$var wire 1 $ data_in $end\n");
    text("$var wire 8 % status [7:0] $end\n$upscope $end\n$enddefinitions $end\n");
    text("#0\n$dumpvars\nx!\nx\"\nbxxxxxxxx #\nx$\nbxxxxxxxx %\n$end\n");
    commit();
  }

  std::int64_t now() { return clock_->now_ns() - start_ns_; }

  Status record_write(std::uint8_t value, std::int64_t at) {
    if (Status failed = make_room()) return failed;
    time_step(at);
    const std::uint8_t changed = written_ ? static_cast<std::uint8_t>(value ^ data_) : 0xFF;
    record_data(value, changed);
    commit();
    return std::nullopt;
  }

  Status record_read(std::uint8_t status, std::int64_t at) {
    if (Status failed = make_room()) return failed;
    time_step(at);
    bit(status & pins::kDataIn, kDataInId);
    byte(status, kStatusId);
    commit();
    return std::nullopt;
  }

  /// A time stamp at `at` (nanoseconds since the trace was opened), or just
  /// after the last one when that is not later.
  void time_step(std::int64_t at) {
    std::int64_t t = at;
    if (t <= last_time_) t = last_time_ + 1;
    last_time_ = t;
    text("#");
    char digits[24];
    auto [end, ignored] = std::to_chars(digits, digits + sizeof digits, t);
    text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    text("\n");
  }
  /// The single lines among `changed` (bits of the data byte), then the byte.
  void record_data(std::uint8_t value, std::uint8_t changed) {
    if (changed & pins::kDataOut) bit(value & pins::kDataOut, kDataOutId);
    if (changed & pins::kClock) bit(value & pins::kClock, kClockId);
    byte(value, kDataId);
    data_ = value;
    written_ = true;
  }
  void bit(bool high, char id) {
    const char record[3] = {high ? '1' : '0', id, '\n'};
    text(std::string_view(record, 3));
  }
  void byte(std::uint8_t value, char id) {
    char record[12] = {'b'};
    for (int i = 0; i < 8; ++i) record[1 + i] = (value >> (7 - i)) & 1 ? '1' : '0';
    record[9] = ' ', record[10] = id, record[11] = '\n';
    text(std::string_view(record, sizeof record));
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
    if (pending_ + kLongestRecord <= kBufferSize) return std::nullopt;
    return drain();
  }
  /// Writes out every committed byte and empties the buffer.
  Status drain() {
    const int fd = fd_.load();
    if (fd < 0) return std::nullopt;
    draining_.store(true);
    Status failed;
    while (!failed && flushed_.load() < committed_.load()) {
      const std::size_t from = flushed_.load();
      const ssize_t n = ::write(fd, buffer_ + from, committed_.load() - from);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // write(2) returning 0 for a non-empty buffer is no progress either.
        failed = errno_error(n < 0 ? errno : EIO, "writing the signal trace " + path_);
      } else {
        flushed_.store(from + static_cast<std::size_t>(n));
      }
    }
    if (!failed) {
      committed_.store(0);
      flushed_.store(0);
      pending_ = 0;
    }
    draining_.store(false);
    return failed;
  }

  /// At a signal: writes out what is committed and not yet written, unless
  /// the run was itself writing. The file stays open, for a run that was
  /// only stopped; a run that ends closes it with the process.
  static void emergency_flush(void* context) {
    auto* self = static_cast<TracePort*>(context);
    const int fd = self->fd_.load();
    if (fd < 0 || self->draining_.load()) return;
    std::size_t from = self->flushed_.load();
    const std::size_t to = self->committed_.load();
    while (from < to) {
      const ssize_t n = ::write(fd, self->buffer_ + from, to - from);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      from += static_cast<std::size_t>(n);
      self->flushed_.store(from);
    }
  }

  const std::unique_ptr<Port> inner_;
  const std::string path_;
  const std::unique_ptr<MonotonicClock> clock_;
  std::int64_t start_ns_ = 0;
  std::int64_t last_time_ = 0;
  std::uint8_t data_ = 0;
  bool written_ = false;
  SignalActions actions_;

  // Shared with the signal-time flush, hence atomic (and lock-free).
  std::atomic<int> fd_{-1};
  std::atomic<std::size_t> committed_{0};
  std::atomic<std::size_t> flushed_{0};
  std::atomic<bool> draining_{false};
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  std::size_t pending_ = 0;  // appended, maybe not yet committed
  char buffer_[kBufferSize];
};

}  // namespace

std::unique_ptr<Port> make_trace_port(std::unique_ptr<Port> inner, std::string path,
                                      std::unique_ptr<MonotonicClock> clock) {
  return std::make_unique<TracePort>(std::move(inner), std::move(path), std::move(clock));
}

}  // namespace lpt

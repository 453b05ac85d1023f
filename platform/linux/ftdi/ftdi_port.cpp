#include "platform/linux/ftdi/ftdi_port.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "platform/linux/ftdi/ftdi_bitbang.h"
#include "platform/linux/ftdi/ftdi_refusals.h"
#include "platform/linux/ftdi/ftdi_selection.h"
#include "platform/linux/ftdi/ftdi_timing.h"
#include "platform/linux/signals/pin_port.h"
#include "platform/linux/system/system_clock.h"

namespace lpt {

namespace {

/// What a unit is taken to last before the link says (single accesses).
constexpr std::int64_t kAssumedUnitNs = 10'000;

/// A chip lent by libftdi. Opened in open(): found, its interface claimed
/// (libftdi detaches ftdi_sio), the latency timer at 1 ms, synchronous
/// bit-bang with OUT and CLOCK as outputs, then the rate (after the mode,
/// so that libftdi takes it for a bit-bang rate), both FIFOs emptied. At the
/// end the lines are set low and the chip closed; it stays in bit-bang mode,
/// driving them low, until it is opened again or unplugged.
class FtdiPort : public PinPort {
 public:
  FtdiPort(Key key, const FtdiOptions& options, std::string setting,
           std::unique_ptr<FtdiCalls> calls, std::unique_ptr<MonotonicClock> clock)
      : PinPort(key),
        options_(options),
        setting_(std::move(setting)),
        calls_(std::move(calls)),
        clock_(std::move(clock)),
        pins_(options) {}
  bool plays_waveforms() const override { return true; }

  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override {
    return play_waveforms({&waveform, 1}, unit_ns, samples);
  }

  std::size_t exchanges_in_flight() const override { return options_.window; }

  Status play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                     std::span<std::uint8_t> samples) override {
    return play_waveforms(waveforms, unit_ns, samples);
  }

  std::string describe() const override { return setting_; }

 private:
  /// The waveforms' bytes one after the other, their samples handed back
  /// in order. A lone waveform is padded to whole packets and read back
  /// chunk by chunk (transfer()); a stream is padded once at the end where
  /// that is quicker than the latency timer (pads_stream()), and written
  /// ahead of the samples read back so that the chip always has bytes to
  /// clock while the host reads (pipelined()).
  Status play_waveforms(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                        std::span<std::uint8_t> samples) {
    if (Status failed = ready(); !failed.ok()) return failed;
    if (Status failed = fit_rate(unit_ns); !failed.ok()) return failed;
    const std::int64_t ticks = ticks_per_unit(unit_ns, rate_, ticks_per_rate_);
    HeldLines& held = lines();
    std::uint8_t raised = 0;
    std::uint8_t last = held.last();
    stream_bytes_.clear();
    sample_at_.clear();
    for (const Waveform& waveform : waveforms) {
      append_waveform(waveform, pins_, ticks, stream_bytes_, sample_at_);
      for (const Waveform::Step& step : waveform) {
        raised |= step.data;
        last = step.data;
      }
    }
    if (stream_bytes_.empty()) return {};
    const bool lone = waveforms.size() == 1;
    constexpr std::int64_t kLatencyNs = std::int64_t{kFtdiLatencyMs} * 1'000'000;
    if (lone || pads_stream(stream_bytes_.size(), packets_.payload, slowest_ticks_per_second(),
                            kLatencyNs)) {
      pad_to_packets(stream_bytes_, packets_.payload);
    }
    // Any line the waveforms raise may be high when a signal comes.
    held.recording(raised);
    read_back_.resize(stream_bytes_.size());
    Status played = lone ? transfer(stream_bytes_.data(), stream_bytes_.size(), read_back_.data())
                         : pipelined(stream_bytes_.data(), stream_bytes_.size(), read_back_.data());
    if (!played.ok()) return played;
    const std::size_t wanted = std::min(samples.size(), sample_at_.size());
    for (std::size_t i = 0; i < wanted; ++i) {
      samples[i] = pins_.status_for(read_back_[sample_at_[i]]);
    }
    held.recording(last);
    return {};
  }

  // PinPort: the chip found, opened and set up; single accesses through
  // libftdi, each a packet's worth of ticks.
  Status take() override {
    Result<FtdiDevice> found = find_ftdi_device(*calls_, options_, setting_);
    if (!found.ok()) return found.error();
    device_ = found.value();
    description_ = "the FTDI chip " + ftdi_device_text(device_);
    if (calls_->set_interface(options_.interface_index) < 0) {
      return ftdi_setup_failure("choosing port " + interface_name(options_.interface_index) + " of",
                                device_, calls_->error_text());
    }
    if (const int code = calls_->open(device_); code < 0) {
      FtdiOpenFailure failure{code, calls_->error_text(), calls_->node_access(device_.node()),
                              calls_->interface_driver(device_, options_.interface_index)};
      return ftdi_open_refusal(device_, options_.interface_index, failure);
    }
    if (Status failed = set_up(); !failed.ok()) {
      (void)calls_->close();
      return failed;
    }
    raw_ready_.store(calls_->prepare_raw_write(device_) == 0);
    return {};
  }
  void put_down() noexcept override {
    raw_ready_.store(false);
    (void)calls_->close();
  }
  Status write_pins(std::uint8_t value) override {
    if (Status failed = ready(); !failed.ok()) return failed;
    return hold(pins_.levels_for(value));
  }
  Result<std::uint8_t> read_pins() override {
    if (Status failed = ready(); !failed.ok()) return failed.error();
    std::uint8_t levels = 0;
    if (calls_->read_pins(levels) < 0) {
      return ftdi_transfer_failure("reading the pins of", description_, calls_->error_text());
    }
    return pins_.status_for(levels);
  }

  void lower_in_ordinary_code() override {
    // Lowered through libftdi here; the raw write is for stops and
    // signals. Nothing is left to report to: a failure leaves the lines as
    // they were. A chip that stopped answering would only make the write
    // wait its timeout out: the raw write of the clean-up tries once,
    // briefly.
    HeldLines& held = lines();
    if (!stalled_ && held.last() != 0 && held.held() && ready().ok()) {
      if (hold(pins_.levels_for(0)).ok()) held.recording(0);
    }
  }
  std::string not_open_text() const override { return "the chip is not open"; }

  Status set_up() {
    const FtdiChip chip = calls_->chip();
    timing_ = chip_timing(chip);
    if (!timing_.sync_bitbang) return no_sync_bitbang(device_, chip);
    const int packet = calls_->max_packet_size();
    packets_ = packets_for(timing_, packet);
    ticks_ = options_.window > 1 ? stream_tick_range(packets_) : tick_range(packets_);
    read_size_ = packet;
    if (calls_->set_read_chunk(packet) < 0) {
      return ftdi_setup_failure("setting the read size of", device_, calls_->error_text());
    }
    if (calls_->set_latency_timer(kFtdiLatencyMs) < 0) {
      return ftdi_setup_failure("setting the latency timer of", device_, calls_->error_text());
    }
    if (calls_->set_bitmode(pins_.outputs(), kSyncBitbangMode) < 0) {
      return ftdi_setup_failure("setting synchronous bit-bang mode on", device_,
                                calls_->error_text());
    }
    if (calls_->purge() < 0) {
      return ftdi_setup_failure("emptying the FIFOs of", device_, calls_->error_text());
    }
    ticks_per_rate_ = timing_.ticks_per_rate;
    if (ticks_per_rate_ == 0) {
      if (Status failed = time_chip(); !failed.ok()) return failed;
    }
    rate_ = 0;
    return fit_rate(kAssumedUnitNs);
  }

  /// The chip's ticks per unit of rate, from the time it takes to clock
  /// chunks of two lengths (the lines held as they are).
  Status time_chip() {
    TimingRun run;
    if (Status failed = use_rate(run.rate); !failed.ok()) return failed;
    const std::size_t long_chunk = packets_.chunk;
    run.short_chunk = packets_.payload < long_chunk ? packets_.payload : long_chunk / 4;
    std::vector<std::uint8_t> idle(long_chunk, pins_.levels_for(0));
    std::vector<std::uint8_t> samples(long_chunk);
    std::int64_t best[2] = {std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::max()};
    for (std::size_t repeat = 0; repeat < run.repeats; ++repeat) {
      for (int which = 0; which < 2; ++which) {
        const std::size_t size = which == 0 ? run.short_chunk : long_chunk;
        const std::int64_t start = clock_->now_ns();
        for (std::size_t chunk = 0; chunk < run.chunks; ++chunk) {
          if (Status failed = transfer(idle.data(), size, samples.data()); !failed.ok())
            return failed;
        }
        best[which] = std::min(best[which], clock_->now_ns() - start);
      }
    }
    ticks_per_rate_ =
        measured_ticks_per_rate(run, long_chunk, best[0], best[1], kFastestClaimedTicksPerRate);
    return {};
  }

  /// A rate at which a unit of `unit_ns` is about ticks_.target ticks, set
  /// when the one in use makes an exchange overflow its packet or is
  /// further than ticks_.rate_slack from it.
  Status fit_rate(std::int64_t unit_ns) {
    const int wanted = rate_for_unit(unit_ns, ticks_per_rate_, timing_, ticks_.target);
    if (rate_ != 0) {
      const bool fits = ticks_per_unit(unit_ns, rate_, ticks_per_rate_) <= ticks_.most;
      const double off = static_cast<double>(wanted) / static_cast<double>(rate_);
      if (fits && off < ticks_.rate_slack && off > 1 / ticks_.rate_slack) return {};
    }
    return wanted == rate_ ? Status{} : use_rate(wanted);
  }

  Status use_rate(int rate) {
    if (calls_->set_baudrate(rate) < 0) {
      return ftdi_setup_failure("setting the bit-bang rate " + std::to_string(rate) + " of",
                                device_, calls_->error_text());
    }
    rate_ = rate;
    return {};
  }

  /// Open, and the samples of bytes written at a stop or resume dropped.
  Status ready() {
    if (Status refused = refusal_of_access(); !refused.ok()) return refused;
    if (raw_writes_.exchange(0) != 0 && calls_->purge() < 0) {
      return ftdi_transfer_failure("emptying the FIFOs of", description_, calls_->error_text());
    }
    return {};
  }

  /// Drives `levels` for one sample packet's worth of ticks (a single
  /// byte's sample would wait for the latency timer).
  Status hold(std::uint8_t levels) {
    read_back_.assign(packets_.payload, levels);
    return transfer(read_back_.data(), read_back_.size(), read_back_.data());
  }

  /// Writes `size` bytes and reads back their samples, never more than the
  /// chip's FIFO holds in flight: chunk by chunk, each read back whole
  /// before the next is written. `samples` may be `bytes`.
  Status transfer(const std::uint8_t* bytes, std::size_t size, std::uint8_t* samples) {
    if (Status failed = use_read_size(packets_.payload); !failed.ok()) return failed;
    for (std::size_t done = 0; done < size;) {
      const std::size_t chunk = std::min(size - done, packets_.chunk);
      const int count = static_cast<int>(chunk);
      if (calls_->write_data(bytes + done, count) != count) {
        return ftdi_transfer_failure("writing the pins of", description_, calls_->error_text());
      }
      if (Status failed = read_back(samples + done, chunk); !failed.ok()) return failed;
      done += chunk;
    }
    return {};
  }

  /// Writes `size` bytes ahead of the samples read back by as much as
  /// stream_plan() allows, and reads the samples back as they come: a
  /// stream that fits is queued whole on the endpoint and read in one bulk
  /// read, so that the chip never waits for the host within it. The writes
  /// are submitted without waiting for them, so that the host's only wait
  /// is the read; each is waited for at the end. `samples` must not be
  /// `bytes`.
  Status pipelined(const std::uint8_t* bytes, std::size_t size, std::uint8_t* samples) {
    const std::size_t piece = packets_.payload;
    // A part packet at the end counts as one.
    const std::size_t packets = (size + piece - 1) / piece;
    const StreamPlan plan = stream_plan(packets_, packets, slowest_ticks_per_second());
    const std::size_t read_samples = plan.read_packets * piece;
    // Set once a stream: changing it drops the samples libftdi holds.
    if (Status failed = use_read_size(read_samples); !failed.ok()) return failed;
    tickets_.clear();
    Status result;
    std::size_t written = 0;
    for (std::size_t got = 0; got < size && result.ok();) {
      while (written < size) {
        const std::size_t room = plan.ahead - (written - got);
        const std::size_t next = std::min({kStreamWriteBytes, size - written, room});
        if (next == 0) break;
        const int ticket = calls_->submit_write(bytes + written, static_cast<int>(next));
        if (ticket < 0) {
          result = ftdi_transfer_failure("writing the pins of", description_, calls_->error_text());
          break;
        }
        tickets_.push_back({ticket, static_cast<int>(next)});
        written += next;
      }
      if (!result.ok()) break;
      const std::size_t take = std::min(read_samples, written - got);
      result = read_back(samples + got, take);
      got += take;
    }
    // Every write submitted is waited for, a failure's too: its bytes are
    // the caller's.
    for (const Ticket& ticket : tickets_) {
      if (calls_->write_done(ticket.id) != ticket.size && result.ok()) {
        result = ftdi_transfer_failure("writing the pins of", description_, calls_->error_text());
      }
    }
    tickets_.clear();
    return result;
  }

  /// The fewest ticks a second the chip may clock at the rate in use.
  double slowest_ticks_per_second() const {
    return static_cast<double>(rate_) * ticks_per_rate_ / kTimingMargin;
  }

  /// Each bulk read asks for `samples` samples (whole packets) with their
  /// status bytes. Set between plays only, when libftdi holds no samples
  /// (setting it drops them).
  Status use_read_size(std::size_t samples) {
    const int size = static_cast<int>(samples / packets_.payload) * calls_->max_packet_size();
    if (size == read_size_) return {};
    if (calls_->set_read_chunk(size) < 0) {
      return ftdi_transfer_failure("setting the read size of", description_, calls_->error_text());
    }
    read_size_ = size;
    return {};
  }

  Status read_back(std::uint8_t* samples, std::size_t size) {
    const double clocking_ns = static_cast<double>(size) * 1e9 / static_cast<double>(rate_) /
                               std::max(ticks_per_rate_ / kTimingMargin, 1.0);
    const std::int64_t patience = kSamplePatienceNs + static_cast<std::int64_t>(clocking_ns);
    const std::int64_t start = clock_->now_ns();
    std::int64_t progress = start;
    for (std::size_t got = 0; got < size;) {
      const int read = calls_->read_data(samples + got, static_cast<int>(size - got));
      const std::int64_t now = clock_->now_ns();
      if (read == kUsbTimedOut || (read == 0 && now - progress > patience)) {
        stalled_ = true;
        return ftdi_samples_missing(description_, got, size, (now - start) / 1'000'000);
      }
      if (read < 0) {
        return ftdi_transfer_failure("reading the pins of", description_, calls_->error_text());
      }
      if (read > 0) {
        got += static_cast<std::size_t>(read);
        progress = now;
      }
    }
    return {};
  }

  // HeldLines::Raw: one usbfs ioctl on libusb's descriptor, async-signal-safe.
  bool drive(std::uint8_t value) noexcept override {
    if (!raw_ready_.load()) return false;
    raw_writes_.fetch_add(1);
    return calls_->raw_write(pins_.levels_for(value)) == 0;
  }

  const FtdiOptions options_;
  const std::string setting_;
  const std::unique_ptr<FtdiCalls> calls_;
  const std::unique_ptr<MonotonicClock> clock_;
  const FtdiPins pins_;
  FtdiDevice device_;
  std::string description_;
  ChipTiming timing_;
  Packets packets_;
  TickRange ticks_;
  double ticks_per_rate_ = 0;
  int rate_ = 0;
  /// The bytes each bulk read asks for (libftdi's read chunk).
  int read_size_ = 0;
  /// The chip stopped answering: no more waits on it through libftdi.
  bool stalled_ = false;
  std::vector<std::uint8_t> read_back_;
  // The bytes of a play and where each of its samples is.
  std::vector<std::uint8_t> stream_bytes_;
  std::vector<std::size_t> sample_at_;
  // A stream's writes in flight.
  struct Ticket {
    int id;
    int size;
  };
  std::vector<Ticket> tickets_;
  // Read and set by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<bool> raw_ready_{false};
  std::atomic<int> raw_writes_{0};
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<int>::is_always_lock_free);
};

}  // namespace

std::unique_ptr<Port> make_ftdi_port_on(const FtdiOptions& options, const std::string& setting,
                                        std::unique_ptr<FtdiCalls> calls,
                                        std::unique_ptr<MonotonicClock> clock) {
  return make_pin_port<FtdiPort>(options, setting, std::move(calls), std::move(clock));
}

Result<std::unique_ptr<Port>> make_ftdi_port(const FtdiOptions& options,
                                             const std::string& setting) {
  Result<std::unique_ptr<FtdiCalls>> calls = make_libftdi_calls();
  if (!calls.ok()) {
    return PlatformError{calls.error().code, setting + ": " + calls.error().message};
  }
  return make_ftdi_port_on(options, setting, std::move(calls.value()), make_monotonic_clock());
}

}  // namespace lpt

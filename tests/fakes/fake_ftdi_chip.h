#pragma once
// libftdi's calls without a chip: an FTDI chip in synchronous bit-bang mode
// as the chip notes describe it (one sample per byte, the pins read just
// before the byte is applied; a chip-to-host FIFO that stalls a write past
// its size), with the simulated device on the cable, and a clock the chip
// moves as it clocks bytes. Each call can be made to fail.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/simulated_device.h"
#include "platform/clock.h"
#include "platform/linux/ftdi/ftdi_calls.h"
#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/port.h"

namespace lpt::testing {

/// A MonotonicClock that reads a time the test (or the fake chip) moves.
class SharedClock final : public MonotonicClock {
 public:
  explicit SharedClock(const std::int64_t& now) : now_(now) {}
  std::int64_t now_ns() override { return now_; }

 private:
  const std::int64_t& now_;
};

class FakeFtdiChip final : public FtdiCalls {
 public:
  struct State {
    /// What find_devices finds: those with the id asked for ({0, 0}: those
    /// with FTDI's vendor id).
    std::vector<FtdiDevice> devices = {
        {{0x0403, 0x6014}, 1, 2, "1-1", "LPT0001", "FT232H fake", true}};
    FtdiChip chip = FtdiChip::FT232H;
    /// A negative libftdi code (or an errno value for raw_write) per call
    /// name: "find", "interface", "open", "latency", "bitmode", "baud",
    /// "purge", "write", "read", "pins", "raw", "submit", "done".
    std::map<std::string, int> fail;
    std::string error = "libftdi failure text";
    int access_errno = 0;
    std::string driver;
    bool raw_prepared = true;

    /// The cable: the chip's pins as the options name them (inverters where
    /// they say "~"), the simulated device at the other end; the IN pin reads
    /// the OUT pin instead when `loopback`.
    FtdiOptions cable;
    SimulatedDevice* device = nullptr;
    bool loopback = false;
    /// A chip that broke the rule: each sample taken after its byte is
    /// applied (to show that the probe's loopback check tells).
    bool samples_after_apply = false;
    /// Ticks per second for each unit of the rate asked (20: an FT232H).
    double ticks_per_rate = 20;
    std::size_t fifo = 1024;
    int max_packet_size = 512;
    /// Each read returns at most this many samples; reads with none to give
    /// move the clock by a millisecond (the latency timer).
    std::size_t read_at_most = 1u << 20;
    bool withhold_samples = false;
    std::int64_t round_trip_ns = 200'000;

    // The chip as driven.
    bool open = false;
    std::uint8_t mode = 0, outputs = 0;
    int rate = 0;
    std::uint8_t pins = 0;  // the levels driven
    std::deque<std::uint8_t> unread;
    /// Bytes taken while the FIFO was full, clocked once it has room.
    std::deque<std::uint8_t> waiting;
    std::int64_t now_ns = 0;

    // What happened.
    std::vector<std::string> log;
    std::vector<int> writes;          // the size of each write
    std::vector<std::uint8_t> bytes;  // every byte written
    std::vector<std::uint8_t> raw_bytes;
    std::vector<int> rates;
    int reads = 0, stalls = 0, purges = 0;
    /// Writes submitted (each also in `writes`) and waits for them.
    int submits = 0, dones = 0;
    /// Submitted bytes the chip has not taken yet, and where each
    /// submitted write ends in all the bytes submitted.
    std::deque<std::uint8_t> queued;
    std::size_t submitted = 0;
    std::vector<std::size_t> ticket_ends;
  };

  explicit FakeFtdiChip(State& state) : s_(state) {}

  std::string error_text() override { return s_.error; }

  int find_devices(UsbId id, std::vector<FtdiDevice>& found) override {
    if (int e = call("find " + usb_id_text(id), "find")) return e;
    int count = 0;
    for (const FtdiDevice& device : s_.devices) {
      const bool fits = id == UsbId{0, 0} ? device.id.vendor == 0x0403 : device.id == id;
      if (fits) found.push_back(device), ++count;
    }
    return count;
  }
  int set_interface(int index) override {
    return call("interface " + std::to_string(index), "interface");
  }
  int open(const FtdiDevice& device) override {
    if (int e = call("open " + device.serial, "open")) return e;
    s_.open = true;
    return 0;
  }
  FtdiChip chip() override { return s_.chip; }
  int max_packet_size() override { return s_.max_packet_size; }
  int set_read_chunk(int size) override {
    return call("read chunk " + std::to_string(size), "chunk");
  }
  int set_latency_timer(std::uint8_t ms) override {
    return call("latency " + std::to_string(ms), "latency");
  }
  int set_bitmode(std::uint8_t outputs, std::uint8_t mode) override {
    if (int e = call("bitmode " + std::to_string(outputs) + " " + std::to_string(mode), "bitmode"))
      return e;
    s_.outputs = outputs, s_.mode = mode;
    return 0;
  }
  int set_baudrate(int rate) override {
    if (int e = call("baud " + std::to_string(rate), "baud")) return e;
    s_.rate = rate;
    s_.rates.push_back(rate);
    return 0;
  }
  int purge() override {
    ++s_.purges;
    s_.unread.clear();
    s_.waiting.clear();
    return call("purge", "purge");
  }
  int write_data(const std::uint8_t* data, int size) override {
    if (int e = fail_of("write")) return e;
    s_.writes.push_back(size);
    // Past a full FIFO the chip holds one OUT packet unclocked; more than
    // that and it takes no more bytes: the write times out.
    const std::size_t room = s_.fifo + static_cast<std::size_t>(s_.max_packet_size);
    if (s_.unread.size() + s_.waiting.size() + static_cast<std::size_t>(size) > room) {
      ++s_.stalls;
      return -1;
    }
    for (int i = 0; i < size; ++i) {
      if (s_.unread.size() < s_.fifo && s_.waiting.empty()) {
        clock_out(data[i]);
      } else {
        s_.waiting.push_back(data[i]);
      }
    }
    s_.now_ns += s_.round_trip_ns / 2 + static_cast<std::int64_t>(size * 1e9 / ticks_per_second());
    return size;
  }
  /// A submitted write waits in the host's queue; the chip takes its bytes
  /// as it has room for them, whenever the host reads or waits.
  int submit_write(const std::uint8_t* data, int size) override {
    if (int e = fail_of("submit")) return e;
    s_.writes.push_back(size);
    ++s_.submits;
    s_.queued.insert(s_.queued.end(), data, data + size);
    s_.submitted += static_cast<std::size_t>(size);
    s_.ticket_ends.push_back(s_.submitted);
    take_queued();
    return static_cast<int>(s_.ticket_ends.size() - 1);
  }
  /// Done once the chip took the write's last byte; else it timed out.
  int write_done(int ticket) override {
    ++s_.dones;
    take_queued();
    if (int e = fail_of("done")) return e;
    const std::size_t end = s_.ticket_ends.at(static_cast<std::size_t>(ticket));
    const std::size_t start =
        ticket == 0 ? 0 : s_.ticket_ends[static_cast<std::size_t>(ticket) - 1];
    if (s_.submitted - s_.queued.size() < end) {
      ++s_.stalls;
      return -1;
    }
    return static_cast<int>(end - start);
  }
  int read_data(std::uint8_t* data, int size) override {
    if (int e = fail_of("read")) return e;
    take_queued();
    ++s_.reads;
    std::size_t n = std::min({static_cast<std::size_t>(size), s_.unread.size(), s_.read_at_most});
    if (s_.withhold_samples) n = 0;
    s_.now_ns += n == 0 ? 1'000'000 : s_.round_trip_ns / 2;
    for (std::size_t i = 0; i < n; ++i) {
      data[i] = s_.unread.front();
      s_.unread.pop_front();
    }
    // Room in the FIFO again: the bytes held are clocked.
    while (!s_.waiting.empty() && s_.unread.size() < s_.fifo) {
      clock_out(s_.waiting.front());
      s_.waiting.pop_front();
    }
    take_queued();
    return static_cast<int>(n);
  }
  int read_pins(std::uint8_t& pins) override {
    if (int e = call("pins", "pins")) return e;
    pins = levels_now();
    return 0;
  }
  int close() override {
    s_.open = false;
    s_.log.push_back("close");
    return 0;
  }
  int node_access(const std::string&) override { return s_.access_errno; }
  std::string interface_driver(const FtdiDevice&, int) override { return s_.driver; }
  int prepare_raw_write(const FtdiDevice&) override { return s_.raw_prepared ? 0 : ENOENT; }
  int raw_write(std::uint8_t value) noexcept override {
    if (int e = fail_of("raw")) return e;
    s_.raw_bytes.push_back(value);
    clock_out(value);
    return 0;
  }

  /// The data-register value the device sees for the chip's pins.
  static std::uint8_t link_data(const FtdiOptions& cable, std::uint8_t pins) {
    std::uint8_t data = 0;
    if ((((pins >> cable.out.bit) & 1) != 0) != cable.out.inverted) data |= pins::kDataOut;
    if ((((pins >> cable.clock.bit) & 1) != 0) != cable.clock.inverted) data |= pins::kClock;
    return data;
  }

 private:
  double ticks_per_second() const { return s_.rate > 0 ? s_.rate * s_.ticks_per_rate : 1e6; }
  /// The eight pins now: the outputs as driven, IN from the cable.
  std::uint8_t levels_now() const {
    std::uint8_t levels = static_cast<std::uint8_t>(s_.pins & s_.outputs);
    bool line = false;
    if (s_.loopback) {
      line = ((levels >> s_.cable.out.bit) & 1) != 0;
    } else if (s_.device != nullptr) {
      line = ((s_.device->read_status() & pins::kDataIn) != 0) != s_.cable.in.inverted;
    }
    if (line) levels |= static_cast<std::uint8_t>(1u << s_.cable.in.bit);
    return levels;
  }
  /// The submitted bytes the chip has room for: clocked while its FIFO
  /// towards the host has room, then one packet held unclocked.
  void take_queued() {
    const std::size_t room = s_.fifo + static_cast<std::size_t>(s_.max_packet_size);
    std::size_t clocked = 0;
    while (!s_.queued.empty() && s_.unread.size() + s_.waiting.size() < room) {
      if (s_.unread.size() < s_.fifo && s_.waiting.empty()) {
        clock_out(s_.queued.front());
        ++clocked;
      } else {
        s_.waiting.push_back(s_.queued.front());
      }
      s_.queued.pop_front();
    }
    s_.now_ns += static_cast<std::int64_t>(static_cast<double>(clocked) * 1e9 / ticks_per_second());
  }
  /// One tick: the pins sampled, then the byte applied.
  void clock_out(std::uint8_t byte) {
    s_.bytes.push_back(byte);
    const bool sync = s_.mode == 0x04;
    if (sync && !s_.samples_after_apply) s_.unread.push_back(levels_now());
    s_.pins = byte;
    if (s_.device != nullptr) s_.device->write_data(link_data(s_.cable, s_.pins & s_.outputs));
    if (sync && s_.samples_after_apply) s_.unread.push_back(levels_now());
  }
  int fail_of(const std::string& name) {
    auto it = s_.fail.find(name);
    return it == s_.fail.end() ? 0 : it->second;
  }
  int call(const std::string& entry, const std::string& name) {
    s_.log.push_back(entry);
    return fail_of(name);
  }

  State& s_;
};

}  // namespace lpt::testing

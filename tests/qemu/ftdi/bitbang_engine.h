#pragma once
// The chip's data path: bytes from OUT packets clocked onto the pins, and,
// in synchronous bit-bang mode, one sample of the pins per byte (taken just
// before the byte is applied) queued for IN packets, each sent with the two
// status bytes in front once a packet's worth is ready or the latency timer
// has run out since the last packet. Shared by the OUT and IN endpoint
// threads and the control requests; every member takes the one lock.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "chip_model.h"
#include "link_device.h"

namespace ftdi_fake {

/// Bit modes, the high byte of SET_BITMODE's wValue.
enum BitMode : std::uint8_t { kModeReset = 0x00, kModeAsync = 0x01, kModeSync = 0x04 };

/// The two bytes that begin every IN packet (and answer POLL_MODEM_STATUS).
inline constexpr std::array<std::uint8_t, 2> kModemStatus{0x01, 0x60};

struct Counters {
  std::uint64_t out_packets = 0, out_short_packets = 0, out_bytes = 0, out_bytes_dropped = 0;
  std::uint64_t in_packets = 0, in_status_only_packets = 0, in_bytes = 0, in_samples = 0;
  std::uint64_t in_withdrawn = 0, fifo_full_waits = 0, ticks = 0;
  std::array<std::uint64_t, 256> requests{};  ///< control requests by bRequest
};

/// When the device took its bytes, in the chip's own time (the moment the
/// byte that completed each exchange was clocked onto the pins, not when its
/// packet arrived), and the shortest time CLOCK stood high: a unit as the
/// chip plays it, since every clock-high step of an exchange holds one unit.
struct TransferTiming {
  std::size_t bytes = 0;  ///< the device's bytes so far
  /// From the device's first byte to its last.
  double span_us = 0;
  /// In ticks; 0 before any pulse.
  std::uint64_t shortest_clock_high = 0;
  /// Once the device has a byte: how long the pins stood still with
  /// nothing to clock (the host had sent nothing more), and how long with
  /// bytes waiting for room in the full FIFO (the host had not read).
  double no_bytes_us = 0;
  double fifo_full_us = 0;
};

/// An IN packet as queued on the endpoint: status bytes, then samples.
struct InPacket {
  std::vector<std::uint8_t> bytes;
  std::size_t samples = 0;
  std::uint64_t purge_generation = 0;
  bool status_only() const { return samples == 0; }
};

class BitBangEngine {
 public:
  using Clock = std::chrono::steady_clock;

  /// `device` is not owned and must outlive the engine.
  BitBangEngine(const ChipModel& chip, LinkDevice& device);

  /// Clocks one OUT packet (`packet_limit`: the endpoint's wMaxPacketSize).
  /// Blocks while the sample FIFO is full. False once stop() was called.
  bool take_out_packet(const std::uint8_t* data, std::size_t size, std::size_t packet_limit);

  /// Waits until the chip would answer the next IN token and takes that
  /// packet's samples out of the FIFO; nullopt once stop() was called.
  std::optional<InPacket> next_in_packet(std::size_t payload_limit);
  /// The host took `packet`: the latency timer starts again.
  void in_packet_sent(const InPacket& packet);
  /// The packet's write was withdrawn: its samples go back in front, unless
  /// a purge dropped the FIFO since.
  void in_packet_withdrawn(InPacket&& packet);
  /// Called, without the lock, when the queued IN packet should be
  /// withdrawn: a status-only packet once samples are ready, any packet on a
  /// purge. Set before the endpoint threads start.
  void set_withdraw_hook(std::function<void()> hook) { withdraw_hook_ = std::move(hook); }

  // Control requests.
  void count_request(std::uint8_t request);
  void purge_host_to_chip();
  void purge_chip_to_host();
  void set_bitmode(std::uint8_t mode, std::uint8_t outputs);
  void set_latency(std::uint8_t milliseconds);
  std::uint8_t latency() const;
  void set_baud(std::uint16_t value, std::uint16_t index);
  std::uint8_t read_pins();

  Counters counters() const;
  TransferTiming transfer_timing() const;
  BaudSetting baud() const;
  std::uint8_t bitmode() const;
  std::uint8_t outputs() const;
  /// The levels the last byte clocked out drives (outputs and inputs alike).
  std::uint8_t driven() const;
  /// Runs `visit` on the device under the lock (for reports).
  void with_device(const std::function<void(const LinkDevice&)>& visit) const;

  /// Wakes every waiter; later calls return at once.
  void stop();

 private:
  struct Segment {
    std::size_t samples;
    Clock::time_point ready;  // when the pins have clocked the segment's last byte
  };
  std::size_t ready_samples(Clock::time_point now) const;
  /// After each byte clocked (at `at`): the clock's high run and the
  /// device's bytes.
  void note_clocked(Clock::time_point at, std::size_t received_before);
  /// Before a segment is clocked at `now`: the time the pins stood still
  /// since the last one, on a full FIFO or for want of bytes.
  void note_pause(Clock::time_point now, bool on_fifo);
  void drop_samples(std::size_t count);
  void drop_chip_to_host();

  const ChipModel chip_;
  LinkDevice& device_;
  mutable std::mutex mutex_;
  std::condition_variable room_;  // FIFO room, for the OUT side
  std::condition_variable data_;  // samples or timer changes, for the IN side
  std::function<void()> withdraw_hook_;

  std::uint8_t mode_ = kModeReset;
  std::uint8_t outputs_ = 0;
  std::uint8_t driven_ = 0;
  std::uint8_t latency_ms_ = 16;
  BaudSetting baud_;
  std::deque<std::uint8_t> samples_;
  std::deque<Segment> segments_;
  Clock::time_point pins_busy_until_{};
  Clock::time_point last_in_sent_{};
  bool status_only_queued_ = false;
  bool packet_queued_ = false;
  std::uint64_t purge_generation_ = 0;
  std::uint64_t out_purge_generation_ = 0;
  bool stopping_ = false;
  Counters counters_;
  TransferTiming timing_;
  Clock::time_point first_byte_at_{};
  std::uint64_t clock_high_run_ = 0;
  bool stalled_on_fifo_ = false;
  TransferTiming pauses_;  // its pauses so far
};

}  // namespace ftdi_fake

#include "bitbang_engine.h"

#include <algorithm>

namespace ftdi_fake {

namespace {

// 9600 baud from the 3 MHz reference, the chip's rate before any request.
constexpr std::uint16_t kPowerOnDivisor = 0x4138;

BitBangEngine::Clock::duration ticks_duration(std::size_t ticks, double ticks_per_second) {
  const double seconds = static_cast<double>(ticks) / ticks_per_second;
  return std::chrono::duration_cast<BitBangEngine::Clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

BitBangEngine::BitBangEngine(const ChipModel& chip, LinkDevice& device)
    : chip_(chip), device_(device), baud_(decode_baud(chip, kPowerOnDivisor, 0)) {}

bool BitBangEngine::take_out_packet(const std::uint8_t* data, std::size_t size,
                                    std::size_t packet_limit) {
  std::unique_lock lock(mutex_);
  ++counters_.out_packets;
  counters_.out_bytes += size;
  if (size < packet_limit) ++counters_.out_short_packets;
  const std::uint64_t generation = out_purge_generation_;

  std::size_t taken = 0;
  bool sampled = false;
  while (taken < size) {
    if (mode_ != kModeSync && mode_ != kModeAsync) {
      // UART and the modes not emulated: the bytes leave on pins nobody watches.
      counters_.out_bytes_dropped += size - taken;
      break;
    }
    const bool sync = mode_ == kModeSync;
    // One segment: the bytes clocked without waiting for FIFO room.
    const Clock::time_point now = Clock::now();
    const Clock::time_point start = std::max(now, pins_busy_until_);
    note_pause(now, sync && stalled_on_fifo_);
    stalled_on_fifo_ = false;
    std::size_t clocked = 0;
    while (taken < size && (!sync || samples_.size() < chip_.chip_to_host_fifo)) {
      if (sync) samples_.push_back(device_.levels(driven_, outputs_));
      driven_ = data[taken++];
      const std::size_t received_before = device_.received().size();
      device_.drive(driven_, outputs_);
      note_clocked(start + ticks_duration(clocked, baud_.ticks_per_second), received_before);
      ++clocked;
    }
    counters_.ticks += clocked;
    pins_busy_until_ = start + ticks_duration(clocked, baud_.ticks_per_second);
    if (sync && clocked > 0) {
      segments_.push_back({clocked, pins_busy_until_});
      sampled = true;
    }
    if (taken == size) break;
    // The FIFO is full: the chip stops taking bytes until the host reads.
    ++counters_.fifo_full_waits;
    stalled_on_fifo_ = true;
    data_.notify_all();
    // The hook only signals a thread, so it may run under the lock.
    if (sampled && status_only_queued_ && withdraw_hook_) withdraw_hook_();
    room_.wait(lock, [&] {
      return stopping_ || samples_.size() < chip_.chip_to_host_fifo ||
             generation != out_purge_generation_ || mode_ != kModeSync;
    });
    if (stopping_) return false;
    if (generation != out_purge_generation_) {
      counters_.out_bytes_dropped += size - taken;
      break;
    }
  }
  const bool withdraw = sampled && status_only_queued_;
  lock.unlock();
  data_.notify_all();
  if (withdraw && withdraw_hook_) withdraw_hook_();
  return !stopping_;
}

void BitBangEngine::note_clocked(Clock::time_point at, std::size_t received_before) {
  const bool clock_high = ((driven_ & outputs_) >> device_.pins().clock & 1u) != 0;
  if (clock_high) {
    ++clock_high_run_;
  } else if (clock_high_run_ > 0) {
    if (timing_.shortest_clock_high == 0 || clock_high_run_ < timing_.shortest_clock_high)
      timing_.shortest_clock_high = clock_high_run_;
    clock_high_run_ = 0;
  }
  const std::size_t received = device_.received().size();
  if (received == received_before) return;
  if (received_before == 0) first_byte_at_ = at;
  timing_.bytes = received;
  timing_.span_us = std::chrono::duration<double, std::micro>(at - first_byte_at_).count();
  // The pauses up to this byte: those after the last byte are no part of
  // the transfer.
  timing_.no_bytes_us = pauses_.no_bytes_us;
  timing_.fifo_full_us = pauses_.fifo_full_us;
}

void BitBangEngine::note_pause(Clock::time_point now, bool on_fifo) {
  if (timing_.bytes == 0 || now <= pins_busy_until_) return;
  const double pause_us = std::chrono::duration<double, std::micro>(now - pins_busy_until_).count();
  (on_fifo ? pauses_.fifo_full_us : pauses_.no_bytes_us) += pause_us;
}

std::size_t BitBangEngine::ready_samples(Clock::time_point now) const {
  std::size_t ready = 0;
  for (const Segment& segment : segments_) {
    if (segment.ready > now) break;
    ready += segment.samples;
  }
  return ready;
}

void BitBangEngine::drop_samples(std::size_t count) {
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
  while (count > 0) {
    Segment& front = segments_.front();
    const std::size_t part = std::min(count, front.samples);
    front.samples -= part;
    count -= part;
    if (front.samples == 0) segments_.pop_front();
  }
}

std::optional<InPacket> BitBangEngine::next_in_packet(std::size_t payload_limit) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return std::nullopt;
    const Clock::time_point now = Clock::now();
    const std::size_t ready = ready_samples(now);
    const Clock::time_point deadline = last_in_sent_ + std::chrono::milliseconds(latency_ms_);
    if (ready >= payload_limit || now >= deadline) {
      InPacket packet;
      packet.samples = std::min(ready, payload_limit);
      packet.purge_generation = purge_generation_;
      packet.bytes.assign(kModemStatus.begin(), kModemStatus.end());
      packet.bytes.insert(packet.bytes.end(), samples_.begin(),
                          samples_.begin() + static_cast<std::ptrdiff_t>(packet.samples));
      drop_samples(packet.samples);
      packet_queued_ = true;
      status_only_queued_ = packet.status_only();
      lock.unlock();
      room_.notify_all();
      return packet;
    }
    Clock::time_point wake = deadline;
    for (const Segment& segment : segments_) {
      if (segment.ready > now) {
        wake = std::min(wake, segment.ready);
        break;
      }
    }
    data_.wait_until(lock, wake);
  }
}

void BitBangEngine::in_packet_sent(const InPacket& packet) {
  std::lock_guard lock(mutex_);
  last_in_sent_ = Clock::now();
  packet_queued_ = false;
  status_only_queued_ = false;
  ++counters_.in_packets;
  counters_.in_bytes += packet.bytes.size();
  counters_.in_samples += packet.samples;
  if (packet.status_only()) ++counters_.in_status_only_packets;
}

void BitBangEngine::in_packet_withdrawn(InPacket&& packet) {
  std::lock_guard lock(mutex_);
  ++counters_.in_withdrawn;
  packet_queued_ = false;
  status_only_queued_ = false;
  if (packet.samples == 0 || packet.purge_generation != purge_generation_) return;
  const auto first = packet.bytes.begin() + static_cast<std::ptrdiff_t>(kModemStatus.size());
  samples_.insert(samples_.begin(), first, packet.bytes.end());
  segments_.push_front({packet.samples, Clock::time_point{}});
}

void BitBangEngine::count_request(std::uint8_t request) {
  std::lock_guard lock(mutex_);
  ++counters_.requests[request];
}

void BitBangEngine::purge_host_to_chip() {
  std::lock_guard lock(mutex_);
  ++out_purge_generation_;
  room_.notify_all();
}

void BitBangEngine::drop_chip_to_host() {
  samples_.clear();
  segments_.clear();
  ++purge_generation_;
}

void BitBangEngine::purge_chip_to_host() {
  std::unique_lock lock(mutex_);
  drop_chip_to_host();
  const bool withdraw = packet_queued_;
  lock.unlock();
  room_.notify_all();
  if (withdraw && withdraw_hook_) withdraw_hook_();
}

void BitBangEngine::set_bitmode(std::uint8_t mode, std::uint8_t outputs) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
  outputs_ = outputs;
  device_.drive(driven_, outputs_);
  room_.notify_all();
}

void BitBangEngine::set_latency(std::uint8_t milliseconds) {
  std::lock_guard lock(mutex_);
  latency_ms_ = milliseconds;
  data_.notify_all();
}

std::uint8_t BitBangEngine::latency() const {
  std::lock_guard lock(mutex_);
  return latency_ms_;
}

void BitBangEngine::set_baud(std::uint16_t value, std::uint16_t index) {
  std::lock_guard lock(mutex_);
  baud_ = decode_baud(chip_, value, index);
}

std::uint8_t BitBangEngine::read_pins() {
  std::lock_guard lock(mutex_);
  return device_.levels(driven_, outputs_);
}

Counters BitBangEngine::counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

TransferTiming BitBangEngine::transfer_timing() const {
  std::lock_guard lock(mutex_);
  return timing_;
}

BaudSetting BitBangEngine::baud() const {
  std::lock_guard lock(mutex_);
  return baud_;
}

std::uint8_t BitBangEngine::bitmode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

std::uint8_t BitBangEngine::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

std::uint8_t BitBangEngine::driven() const {
  std::lock_guard lock(mutex_);
  return driven_;
}

void BitBangEngine::with_device(const std::function<void(const LinkDevice&)>& visit) const {
  std::lock_guard lock(mutex_);
  visit(device_);
}

void BitBangEngine::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  room_.notify_all();
  data_.notify_all();
}

}  // namespace ftdi_fake

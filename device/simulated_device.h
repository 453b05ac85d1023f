#pragma once
// A device at the other end of the cable, modelled at the wire: it sees only
// what the PC writes to the data register and answers only on status bit 5.
//
// How it works, as a hardware device would:
//   - An 8-bit shift register clocked by the PC. On each rising edge of the
//     clock (data bit 1) it samples data out (data bit 0); after each falling
//     edge it presents its next bit. Bit 7 of each byte it sends is presented
//     after the previous byte's last falling edge, before the byte's first
//     rising edge. Every 8 pulses it has received a byte and loads the next
//     byte to send.
//   - Not linked, it sends 0x80 again and again and waits for 0xA0, which
//     links it. Linked, it answers each exchange with the number of exchanges
//     it has received since linking, modulo 256.
//   - Its byte boundary is free-running: nothing but the count of pulses
//     marks it. The bring-up's extra pulse before each attempt moves the PC's
//     boundary by one pulse against the device's, until they line up.
//   - Faults (SimOptions), counted by its exchanges since linking: a wrong
//     reply, a missed clock pulse, a flipped bit in a byte it receives, and
//     going silent for good.
//
// It also checks the wire rules the PC must keep and records each breach.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/sim_options.h"
#include "platform/byte_sink.h"

namespace lpt {

/// Keeps the received bytes in memory (tests; not for long runs).
class ReceivedBytes final : public ByteSink {
 public:
  void take(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

class SimulatedDevice final {
 public:
  /// Status bits other than bit 5, as an idle printer port reads them
  /// (busy, ack, select and error lines inactive).
  static constexpr std::uint8_t kIdleStatus = 0xD8;
  /// At most this many breach texts are kept; breach_count() counts all.
  static constexpr std::size_t kMaxBreachTexts = 64;

  /// `options.phase` and a flip's bit must be 0 to 7 (parse_sim_options
  /// ensures it);
  /// `options.save_path` is not used here. `sink`, not owned, may be null
  /// (nothing is kept) and must outlive the device.
  explicit SimulatedDevice(const SimOptions& options = {}, ByteSink* sink = nullptr);

  /// The PC drives the data lines with `value`. Never allocates, except to
  /// record a breach.
  void write_data(std::uint8_t value);
  /// The status lines: kIdleStatus with bit 5 per the line (the device's
  /// current bit, or always low / always high).
  std::uint8_t read_status() const;

  bool linked() const { return linked_; }
  /// Rising clock edges written since construction, a missed one included
  /// (the phase's pulses, counted before construction, are not).
  std::int64_t pulses() const { return pulses_; }
  /// pulses() when the device received its 0xA0; empty while not linked.
  /// With the bring-up's nine pulses per attempt: 9 x the linking attempt.
  std::optional<std::int64_t> linked_at_pulse() const { return linked_at_pulse_; }
  /// Bytes received since linking (the 0xA0 not counted); with silent-at=K
  /// it stops at K.
  std::int64_t exchanges_since_link() const { return exchanges_since_link_; }
  /// True from the moment a device with silent-at=K reaches exchange K.
  bool gone_silent() const { return gone_silent_; }

  /// One readable text per wire-rule breach, in order, at most
  /// kMaxBreachTexts: which write (1-based), its value and the one before,
  /// and the rule broken ("write 3 (0x03 after 0x00): the clock changed
  /// together with other data bits").
  const std::vector<std::string>& breaches() const { return breaches_; }
  std::int64_t breach_count() const { return breach_count_; }

 private:
  void check_wire_rules(std::uint8_t before, std::uint8_t after);
  void breach(const char* rule, std::uint8_t before, std::uint8_t after);
  void record_breach(const char* text);
  void rising_edge(bool data_out);
  void falling_edge();
  void byte_received(std::uint8_t byte);
  void reached_exchange(std::int64_t exchange);
  std::uint8_t reply_for(std::int64_t exchange) const;

  const SimOptions options_;
  ByteSink* const sink_;

  // The wire as last written.
  std::uint8_t data_ = 0;
  std::int64_t writes_ = 0;

  // The shift register.
  std::uint8_t receiving_ = 0;  // bits sampled so far, newest in bit 0
  std::uint8_t sending_ = 0x80;
  int bits_done_ = 0;           // pulses of the current byte, 0 to 7
  bool presented_bit_ = false;  // what the device drives on status bit 5
  bool missing_pulse_ = false;  // between a missed rising edge and its falling edge
  bool missed_pulse_ = false;
  bool gone_silent_ = false;  // takes no byte more; presents low from the next falling edge

  bool linked_ = false;
  std::int64_t pulses_ = 0;
  std::optional<std::int64_t> linked_at_pulse_;
  std::int64_t exchanges_since_link_ = 0;

  std::vector<std::string> breaches_;
  std::int64_t breach_count_ = 0;
};

}  // namespace lpt

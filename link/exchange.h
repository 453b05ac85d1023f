#pragma once
// The link: exchanges and lone pulses, played on the port as the bit loop
// (link/waveforms.h) decided them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "link/delay.h"
#include "link/link_port.h"
#include "platform/waveform.h"

namespace lpt {

class Link {
 public:
  /// Neither is owned; both must outlive the link.
  Link(LinkPort& port, DelayUnit& delay) : port_(port), delay_(delay) {}

  /// Sends the low eight bits of `byte_to_send` and returns the byte received
  /// in the same eight clock pulses. On an adapter that works pin by pin: 24
  /// port writes, 8 port reads and 27 delay units; on one that plays whole
  /// waveforms, one play and one signal check (before the first, the unit's
  /// length is timed: unit_ns()). A stop (Ctrl+Z) is taken only at a unit
  /// with the clock low. The port is left with data
  /// out = bit 0 of the byte and the clock low. Ends the run (RunEnded) when
  /// the adapter fails or a signal check ends it.
  std::uint8_t exchange_byte(std::int16_t byte_to_send);

  /// The most exchanges one exchange_bytes() call may carry.
  static constexpr std::size_t kMostInFlight = 256;
  /// How many exchanges the adapter plays in one stream: 1 on an adapter
  /// that drives pins one by one, else what it takes (at most
  /// kMostInFlight). Opens nothing.
  std::size_t exchanges_in_flight() const;

  /// Sends each of `bytes` (at most kMostInFlight) in one exchange of its
  /// own, in order, and stores each exchange's received byte at the same
  /// index of `replies` (as long as `bytes`). Pin by pin this is
  /// exchange_byte() for each; on an adapter that plays whole waveforms,
  /// one signal check and one stream of them all, so a stop is taken
  /// before the stream or after it, never inside. Every exchange reaches
  /// the wire, whatever its reply. Ends the run as exchange_byte does.
  void exchange_bytes(std::span<const std::int16_t> bytes, std::span<std::uint8_t> replies);

  /// The lone clock pulse before a handshake attempt. Ends the run as
  /// exchange_byte does.
  void lone_pulse();

  /// Drives the data lines with `value` once, with no delay (the
  /// bring-up's initialisation). Ends the run when the adapter fails.
  void drive(std::uint8_t value) { port_.write_data(value); }

  /// Hands `text` to whoever records the run (the signal trace).
  void note(std::string_view text) { port_.note(text); }

  /// Spends `count` delay units in a row, timed, and tells the adapter the
  /// unit's length they give. Can end the run (RunEnded) at any unit. An
  /// adapter whose device lives in simulated time is told of the wait
  /// instead (one signal check, then Port::pass_units).
  void timed_wait(std::int64_t count);

  /// A wait of `count` delay units with the lines as they are: busy-waited
  /// unit by unit, or told to an adapter whose device lives in simulated
  /// time (one signal check, then Port::pass_units). Can end the run
  /// (RunEnded).
  void wait_units(std::int64_t count);

  /// True when the adapter's device lives in simulated time: the link's
  /// waits pass there instead of on this processor.
  bool in_simulated_time() const { return port_.lives_in_simulated_time(); }

 private:
  /// Plays `waveform`: through the adapter whole, or step by step (write,
  /// hold for its units, sample where marked) right here.
  void play(const Waveform& waveform, std::span<std::uint8_t> samples);

  LinkPort& port_;
  DelayUnit& delay_;
  // A stream's waveforms and samples, kept between streams.
  std::vector<Waveform> stream_;
  std::vector<std::uint8_t> stream_samples_;
};

}  // namespace lpt

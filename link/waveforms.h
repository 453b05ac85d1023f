#pragma once
// The bit loop: what the link drives in each exchange and in the bring-up's
// lone pulse. This is the one place that decides levels and sampling
// points; Link plays the result (link/exchange.h).

#include <cstdint>
#include <span>

#include "platform/waveform.h"

namespace lpt {

/// The exchange that sends the low eight bits of `byte_to_send`, most
/// significant first. For each bit b: b (clock low, data set up), b + 2
/// (clock high, then the device's bit sampled), b again (clock low, data
/// held), each held one delay unit; the last hold is three units longer.
/// That is 24 writes, 8 samples and 27 units, every value 0 to 3.
Waveform exchange_waveform(std::int16_t byte_to_send);

/// The clock pulse before each handshake attempt, data out low: 0, 2, 0,
/// each held one delay unit, nothing sampled.
Waveform lone_pulse_waveform();

/// The byte an exchange received: status bit 5 of each of the eight
/// `samples`, the first sample being bit 7.
std::uint8_t received_byte(std::span<const std::uint8_t> samples);

}  // namespace lpt

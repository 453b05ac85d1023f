#pragma once
// What the fake leaves for the guest script: a counters file of "key value"
// lines and, with --save, the bytes the device received. Both are written
// whole to a temporary name and renamed, so a reader never sees half.

#include <cstdint>
#include <string>

#include "bitbang_engine.h"

namespace ftdi_fake {

struct ReportExtras {
  std::string chip;
  std::uint64_t io_errors = 0;
  std::uint64_t enables = 0;  ///< FunctionFS ENABLE events: the host configured the device
};

/// Writes the counters file. Keys (one per line, "key value"):
///   chip, bitmode, outputs, latency_ms, baud, baud_reference_hz,
///   baud_divisor, ticks_per_second,
///   out_packets, out_short_packets, out_bytes, out_bytes_dropped,
///   in_packets, in_status_only_packets, in_bytes, in_samples,
///   in_withdrawn, fifo_full_waits, ticks, io_errors, enables,
///   request_0xNN (count per bRequest seen, only those seen),
///   device_linked, device_linked_at_pulse, device_pulses,
///   device_exchanges, device_breaches, device_breach (one line per text),
///   received_bytes.
/// Throws std::runtime_error naming the path.
void write_report(const std::string& path, const BitBangEngine& engine, const ReportExtras& extras);

/// Writes the device's received bytes to `path`. Throws std::runtime_error.
void write_received(const std::string& path, const BitBangEngine& engine);

}  // namespace ftdi_fake

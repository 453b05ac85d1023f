#pragma once
// An FTDI chip in synchronous bit-bang mode (LPTSEND_PORT=ftdi[:OPTIONS]):
// the link's OUT and CLOCK on two of its pins, IN on a third. Each waveform
// is one write of its bytes and one read of the samples the chip took with
// them, so an exchange costs one USB round trip.

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/linux/ftdi/ftdi_calls.h"
#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/port.h"

namespace lpt {

/// The adapter on libftdi; `setting` ("ftdi:serial=X") is what describe()
/// gives. Opens nothing until Port::open. Refused in a build without
/// libftdi1, with the advice make_libftdi_calls gives.
Result<std::unique_ptr<Port>> make_ftdi_port(const FtdiOptions& options,
                                             const std::string& setting);

/// The adapter on `calls` and `clock` (both owned): the clock times the
/// chip where its tick rate is not known, and bounds each wait for samples.
std::unique_ptr<Port> make_ftdi_port_on(const FtdiOptions& options, const std::string& setting,
                                        std::unique_ptr<FtdiCalls> calls,
                                        std::unique_ptr<MonotonicClock> clock);

/// libftdi's BITMODE_SYNCBB.
inline constexpr std::uint8_t kSyncBitbangMode = 0x04;
/// The latency timer set at open, in milliseconds (the chip's default is
/// 16): a read that finds fewer samples than a packet holds waits this long.
inline constexpr std::uint8_t kFtdiLatencyMs = 1;
/// How long a read waits for samples that do not come, beyond the time the
/// chip needs to clock them.
inline constexpr std::int64_t kSamplePatienceNs = 1'000'000'000;

}  // namespace lpt

#pragma once
// The link's pins: the one seam between the link and whatever drives the
// cable (a parallel port through ppdev or direct I/O, GPIO lines, an FTDI
// chip, the simulated device).
//
// Every adapter speaks in the parallel port's terms: a data register whose
// bits drive output lines, and a status register whose bits sample input
// lines. An adapter without registers maps the link's bits (below) onto its
// own lines. Failures are values here; the link's LinkPort turns them into
// the end of the run.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/waveform.h"

namespace lpt {

/// The link's wiring, as register bits (DB-25 pins on a parallel port):
///   data out  data bit 0    pin 2   PC -> device, 1 = high
///   clock     data bit 1    pin 3   PC -> device, high while the device's bit is sampled
///   data in   status bit 5  pin 12  device -> PC (paper-end line), high reads as 1
///   ground    -             18 to 25
/// Data bits 2 to 7 (pins 4 to 9) are held low during every exchange.
namespace pins {
inline constexpr std::uint8_t kDataOut = 1u << 0;
inline constexpr std::uint8_t kClock = 1u << 1;
inline constexpr int kDataInBit = 5;
inline constexpr std::uint8_t kDataIn = 1u << kDataInBit;
}  // namespace pins

class Port {
 public:
  virtual ~Port() = default;

  /// Opens and claims the adapter. Called once, before the first write or
  /// read. A refusal says what the user can do about it.
  virtual Status open() = 0;
  /// Drives the data lines with `value` at once.
  virtual Status write_data(std::uint8_t value) = 0;
  /// Samples the status lines at once.
  virtual Result<std::uint8_t> read_status() = 0;

  /// True for an adapter that must take an exchange in one transfer (one
  /// USB round trip, say): the link then hands it every waveform whole
  /// through play() instead of writing and sampling pin by pin.
  virtual bool plays_waveforms() const { return false; }
  /// Drives `waveform` step by step, each step's value held for at least
  /// its hold_units x `unit_ns` nanoseconds, and stores the status sampled
  /// at each of its sampling points in `samples` (waveform.samples() of
  /// them, in order). Returns once the whole waveform has been driven and
  /// sampled; the data lines then hold the last step's value. Only called
  /// when plays_waveforms() is true.
  virtual Status play(const Waveform& waveform, std::int64_t unit_ns,
                      std::span<std::uint8_t> samples) {
    (void)waveform, (void)unit_ns, (void)samples;
    return PlatformError{ErrorCode::DeviceIoError, "playing a waveform on " + describe() +
                                                       ": this adapter drives pins one by one"};
  }

  /// True for an adapter whose device lives in simulated time (a firmware
  /// run in a simulator): the link then tells it of each of its waits
  /// (pass_units) instead of busy-waiting them, and the device's time
  /// follows the link's units exactly.
  virtual bool lives_in_simulated_time() const { return false; }
  /// Lets `units` delay units pass for the device, the data lines held as
  /// they are. Only called when lives_in_simulated_time() is true.
  virtual Status pass_units(std::int64_t units) {
    (void)units;
    return PlatformError{ErrorCode::DeviceIoError, "passing simulated time on " + describe() +
                                                       ": its device lives in real time"};
  }

  /// How many whole exchanges the adapter takes in one play_stream(): 1
  /// (the default) plays them one at a time. Only asked when
  /// plays_waveforms() is true.
  virtual std::size_t exchanges_in_flight() const { return 1; }
  /// Plays `waveforms` in order as one stream, each as play() would, with
  /// no wait for the host between them, and stores the samples of all of
  /// them in `samples` in the same order (the sum of their samples()).
  /// Returns once all have been driven and sampled. The default plays each
  /// through play(). Only called when plays_waveforms() is true.
  virtual Status play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                             std::span<std::uint8_t> samples) {
    std::size_t taken = 0;
    for (const Waveform& waveform : waveforms) {
      const std::size_t count = waveform.samples();
      if (Status failed = play(waveform, unit_ns, samples.subspan(taken, count)); !failed.ok())
        return failed;
      taken += count;
    }
    return {};
  }

  /// A line of text for whoever records the run (the signal trace writes
  /// it as a comment at the time it is given); the others ignore it.
  virtual void note(std::string_view text) { (void)text; }

  /// The link has measured its delay unit: `unit_ns` nanoseconds, timed
  /// over a long run of units. For an adapter that records or times the
  /// link (the signal trace notes it); the others ignore it.
  virtual void unit_measured(std::int64_t unit_ns) { (void)unit_ns; }

  /// Leaves every data line low (the clock with them) and gives the adapter
  /// back. Safe to call more than once, and after a failed or missing open.
  /// Fails when something the run asked to keep could not be kept to the
  /// end (the simulated device's save file, a signal trace): the run then
  /// did not do all it was asked. Later calls return nothing.
  virtual Status release() = 0;
  /// What is being driven, for screens and error messages ("/dev/parport0").
  virtual std::string describe() const = 0;
};

}  // namespace lpt

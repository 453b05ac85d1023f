#include "bench/ftdi_figures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/timing.h"
#include "device/simulated_device.h"
#include "fakes/fake_ftdi_chip.h"
#include "link/waveforms.h"
#include "platform/linux/ftdi/ftdi_port.h"

namespace lpt::bench {

namespace {

/// Exchanges timed per window and run: 40 progress points' worth.
constexpr std::size_t kExchanges = 40 * 256;
constexpr int kRuns = 5;
/// The unit the link would hand the adapter (a typical calibrated one).
constexpr std::int64_t kUnitNs = 1'100;

struct WindowCase {
  const char* figure;
  std::size_t window;
  /// USB OUT transfers per 1000 exchanges on an FT232H at most: a stream of
  /// N exchanges is N x 27 one-tick bytes, padded once to 510-byte packets
  /// and written in transfers of 4096 bytes at most: 432 bytes in one, 1728
  /// in one, 6912 in two.
  double most_out_per_1000;
};
const WindowCase kCases[] = {{"9a", 1, 1000}, {"9b", 16, 63}, {"9c", 64, 16}, {"9d", 256, 8}};

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "lptsend-bench: FTDI figure: %s\n", what.c_str());
  std::exit(1);
}

struct Counts {
  double ns = 0;
  std::size_t out_transfers = 0;
  int reads = 0;
};

/// kExchanges exchanges through the adapter with `window`, as the link
/// plays them: in streams of `window` that never pass a progress point.
Counts run_window(std::size_t window) {
  testing::FakeFtdiChip::State chip;
  ReceivedBytes received;
  SimulatedDevice device(SimOptions{}, &received);
  const std::string text = "window=" + std::to_string(window);
  Result<FtdiOptions> options = parse_ftdi_options(text);
  if (!options.ok()) give_up(options.error().message);
  chip.cable = options.value();
  chip.device = &device;
  std::unique_ptr<Port> port = make_ftdi_port_on(
      options.value(), "ftdi:" + text, std::make_unique<testing::FakeFtdiChip>(chip),
      std::make_unique<testing::SharedClock>(chip.now_ns));
  if (Status failed = port->open(); !failed.ok()) give_up(failed.error().message);
  // The bring-up's handshake, so that the device takes the bytes.
  std::vector<std::uint8_t> samples(256 * Waveform::kMaxSamples);
  if (!port->write_data(8).ok() || !port->play(lone_pulse_waveform(), kUnitNs, {}).ok() ||
      !port->play(exchange_waveform(0xA0), kUnitNs, samples).ok() ||
      received_byte(std::span(samples).first(Waveform::kMaxSamples)) != 0x80) {
    give_up("the fake device did not link");
  }
  std::vector<Waveform> stream;
  const std::size_t out_before = chip.writes.size();
  const int reads_before = chip.reads;
  unsigned checksum = 0;
  const std::int64_t start = wall_ns();
  for (std::size_t sent = 0; sent < kExchanges;) {
    const std::size_t to_progress = 256 - sent % 256;
    const std::size_t count = std::min(window, to_progress);
    stream.clear();
    for (std::size_t i = 0; i < count; ++i) {
      stream.push_back(exchange_waveform(static_cast<std::int16_t>((sent + i) * 7 & 255)));
    }
    const std::span<std::uint8_t> taken = std::span(samples).first(count * Waveform::kMaxSamples);
    const Status played = count == 1 ? port->play(stream[0], kUnitNs, taken)
                                     : port->play_stream(stream, kUnitNs, taken);
    if (!played.ok()) give_up(played.error().message);
    for (std::size_t i = 0; i < count; ++i) {
      checksum += received_byte(taken.subspan(i * Waveform::kMaxSamples, Waveform::kMaxSamples));
    }
    sent += count;
  }
  Counts counts;
  counts.ns = static_cast<double>(wall_ns() - start);
  counts.out_transfers = chip.writes.size() - out_before;
  counts.reads = chip.reads - reads_before;
  // The handshake's 0xA0 is not a byte received.
  if (received.bytes.size() != kExchanges || !device.breaches().empty() || chip.stalls != 0) {
    give_up("window " + std::to_string(window) + ": the device received " +
            std::to_string(received.bytes.size()) + " bytes of " + std::to_string(kExchanges) +
            ", " + std::to_string(device.breaches().size()) + " breaches, " +
            std::to_string(chip.stalls) + " stalls");
  }
  benchmark::DoNotOptimize(checksum);
  (void)port->release();
  return counts;
}

}  // namespace

void add_ftdi_figures(const PinByPin& pin_by_pin, std::vector<Figure>& figures) {
  std::vector<double> times[std::size(kCases)];
  Counts last[std::size(kCases)];
  // Interleaved (1, 16, 64, 256, 1, ...), so that a slow moment of the
  // machine falls on every window alike.
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t c = 0; c < std::size(kCases); ++c) {
      last[c] = run_window(kCases[c].window);
      times[c].push_back(last[c].ns);
    }
  }
  const double pin_rate = 1e9 / pin_by_pin.exchange_ns;
  const double wire_rate = 1e9 / pin_by_pin.units_ns;
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    const double per_byte_ns = median(times[c]) / static_cast<double>(kExchanges);
    const double out_per_1000 =
        static_cast<double>(last[c].out_transfers) * 1000.0 / static_cast<double>(kExchanges);
    const double reads_per_1000 =
        static_cast<double>(last[c].reads) * 1000.0 / static_cast<double>(kExchanges);
    figures.push_back(
        {format("%s FTDI window=%zu, fake chip: OUT transfers / 1000 bytes", kCases[c].figure,
                kCases[c].window),
         format("%.1f (%.1f reads); host side %.0f bytes/s (%.2f us a byte), %.1f x the "
                "pin-by-pin path, %.1f x the wire's 27 units",
                out_per_1000, reads_per_1000, 1e9 / per_byte_ns, per_byte_ns / 1e3,
                1e9 / per_byte_ns / pin_rate, 1e9 / per_byte_ns / wire_rate),
         format("<= %.0f", kCases[c].most_out_per_1000),
         verdict_of(out_per_1000 <= kCases[c].most_out_per_1000)});
  }
}

}  // namespace lpt::bench

#include "fake_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ftdi_fake {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

void replace_file(const std::string& path, const void* data, std::size_t size) {
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("creating " + temporary, errno);
  const ssize_t written = ::write(fd, data, size);
  const int write_error = errno;
  if (::close(fd) != 0 && written == static_cast<ssize_t>(size))
    fail("closing " + temporary, errno);
  if (written != static_cast<ssize_t>(size))
    fail("writing " + temporary, written < 0 ? write_error : ENOSPC);
  if (::rename(temporary.c_str(), path.c_str()) != 0)
    fail("renaming " + temporary + " to " + path, errno);
}

std::string hex8(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value & 0xFFu);
  return text;
}

}  // namespace

void write_report(const std::string& path, const BitBangEngine& engine,
                  const ReportExtras& extras) {
  const Counters c = engine.counters();
  const BaudSetting baud = engine.baud();
  std::ostringstream out;
  out << "chip " << extras.chip << "\n"
      << "bitmode " << hex8(engine.bitmode()) << "\n"
      << "outputs " << hex8(engine.outputs()) << "\n"
      << "pins " << hex8(engine.driven() & engine.outputs()) << "\n"
      << "latency_ms " << static_cast<unsigned>(engine.latency()) << "\n"
      << "baud " << static_cast<std::uint64_t>(baud.baud + 0.5) << "\n"
      << "baud_reference_hz " << static_cast<std::uint64_t>(baud.reference_hz) << "\n"
      << "baud_divisor " << baud.divisor << "\n"
      << "ticks_per_second " << static_cast<std::uint64_t>(baud.ticks_per_second + 0.5) << "\n"
      << "out_packets " << c.out_packets << "\n"
      << "out_short_packets " << c.out_short_packets << "\n"
      << "out_bytes " << c.out_bytes << "\n"
      << "out_bytes_dropped " << c.out_bytes_dropped << "\n"
      << "in_packets " << c.in_packets << "\n"
      << "in_status_only_packets " << c.in_status_only_packets << "\n"
      << "in_bytes " << c.in_bytes << "\n"
      << "in_samples " << c.in_samples << "\n"
      << "in_withdrawn " << c.in_withdrawn << "\n"
      << "fifo_full_waits " << c.fifo_full_waits << "\n"
      << "ticks " << c.ticks << "\n"
      << "io_errors " << extras.io_errors << "\n"
      << "enables " << extras.enables << "\n";
  const TransferTiming timing = engine.transfer_timing();
  out << "transfer_bytes " << timing.bytes << "\n"
      << "transfer_us " << static_cast<std::uint64_t>(timing.span_us + 0.5) << "\n"
      << "unit_ticks " << timing.shortest_clock_high << "\n"
      << "pins_idle_us " << static_cast<std::uint64_t>(timing.no_bytes_us + 0.5) << "\n"
      << "pins_stalled_us " << static_cast<std::uint64_t>(timing.fifo_full_us + 0.5) << "\n";
  for (unsigned request = 0; request < c.requests.size(); ++request) {
    if (c.requests[request] != 0)
      out << "request_" << hex8(request) << " " << c.requests[request] << "\n";
  }
  engine.with_device([&](const LinkDevice& device) {
    const lpt::SimulatedDevice& model = device.model();
    out << "device_linked " << (model.linked() ? 1 : 0) << "\n"
        << "device_linked_at_pulse " << model.linked_at_pulse().value_or(-1) << "\n"
        << "device_pulses " << model.pulses() << "\n"
        << "device_exchanges " << model.exchanges_since_link() << "\n"
        << "device_breaches " << model.breach_count() << "\n";
    for (const std::string& text : model.breaches()) out << "device_breach " << text << "\n";
    out << "received_bytes " << device.received().size() << "\n";
  });
  const std::string text = out.str();
  replace_file(path, text.data(), text.size());
}

void write_received(const std::string& path, const BitBangEngine& engine) {
  std::vector<std::uint8_t> bytes;
  engine.with_device([&](const LinkDevice& device) { bytes = device.received(); });
  replace_file(path, bytes.data(), bytes.size());
}

}  // namespace ftdi_fake

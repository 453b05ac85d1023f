// ftdi_probe_client: proves the FTDI fake through libftdi until lptsend's
// own adapter drives it. Opens the chip, sets synchronous bit-bang mode with
// OUT and CLOCK as outputs, plays the bring-up's handshake attempts (a lone
// pulse, then an exchange sending 0xA0 that must be answered 0x80), then
// uploads a file, one exchange per byte and a closing 0x00, checking each
// reply (the count of exchanges since the 0xA0, modulo 256). Each attempt
// and each exchange is one ftdi_write_data of its whole waveform, then reads
// until every sample is back. Prints "probe: ..." lines, timings included.
//
// Exit status: 0 all replies right, 2 no handshake answered, 3 a wrong
// reply, 1 a USB or libftdi failure, 4 a bad command line.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "probe_session.h"
#include "probe_waveform.h"

namespace {

using namespace ftdi_probe;

struct ClientOptions {
  SessionSettings session;
  std::size_t ticks = 1;  ///< bit-bang ticks per delay unit
  int attempts = 8;
  std::string upload_path;
};

long parse_long(std::string_view text, std::string_view option) {
  long value = 0;
  int base = 10;
  if (text.starts_with("0x")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value < 0) {
    throw std::invalid_argument(std::string(option) + " takes a number");
  }
  return value;
}

ClientOptions parse(int argc, char** argv) {
  ClientOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos)
      throw std::invalid_argument("unknown argument " + std::string(argument));
    const std::string_view name = argument.substr(0, equals);
    const std::string_view value = argument.substr(equals + 1);
    if (name == "--baud")
      options.session.baud = static_cast<int>(parse_long(value, name));
    else if (name == "--latency")
      options.session.latency_ms = static_cast<unsigned char>(parse_long(value, name));
    else if (name == "--product")
      options.session.product = static_cast<int>(parse_long(value, name));
    else if (name == "--ticks")
      options.ticks = static_cast<std::size_t>(std::max(1L, parse_long(value, name)));
    else if (name == "--write-timeout-ms")
      options.session.write_timeout_ms = static_cast<int>(parse_long(value, name));
    else if (name == "--attempts")
      options.attempts = static_cast<int>(parse_long(value, name));
    else if (name == "--upload")
      options.upload_path = std::string(value);
    else
      throw std::invalid_argument("unknown argument " + std::string(argument));
  }
  return options;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("opening " + path + " failed");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void print_timings(std::vector<ExchangeTiming> timings, double upload_seconds,
                   std::size_t file_bytes) {
  if (timings.empty()) return;
  std::vector<double> us;
  long reads = 0;
  long empty = 0;
  for (const ExchangeTiming& t : timings) {
    us.push_back(static_cast<double>(t.elapsed.count()) / 1000.0);
    reads += t.reads;
    empty += t.empty_reads;
  }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double value : us) sum += value;
  const auto at = [&](double fraction) {
    return us[static_cast<std::size_t>(fraction * (us.size() - 1))];
  };
  std::printf("probe: exchanges %zu rtt_us min %.0f median %.0f p90 %.0f max %.0f mean %.0f\n",
              us.size(), us.front(), at(0.5), at(0.9), us.back(), sum / us.size());
  std::printf("probe: reads_per_exchange %.2f empty_reads_per_exchange %.2f\n",
              static_cast<double>(reads) / us.size(), static_cast<double>(empty) / us.size());
  std::printf("probe: upload_bytes_per_second %.0f (%zu bytes in %.3f s)\n",
              file_bytes / upload_seconds, file_bytes, upload_seconds);
}

int run(const ClientOptions& options) {
  Session session(options.session);
  std::printf("probe: opened %s, max packet %d, libftdi baudrate field %d, %zu tick(s) per unit\n",
              session.chip_type().c_str(), session.max_packet_size(), session.libftdi_baudrate(),
              options.ticks);

  const LinkPins pins;
  bool linked = false;
  for (int attempt = 1; attempt <= options.attempts && !linked; ++attempt) {
    Waveform wave(pins, options.ticks);
    if (attempt == 1) wave.hold(0, 1);  // both lines low before the first pulse
    wave.lone_pulse();
    wave.hold(0, 4);  // the pause before the request
    wave.exchange(0xA0);
    ExchangeTiming timing;
    const std::uint8_t reply = wave.reply(session.exchange(wave.bytes(), timing), 0);
    std::printf("probe: attempt %d: %zu bytes written, reply 0x%02X, %.0f us\n", attempt,
                wave.bytes().size(), reply, timing.elapsed.count() / 1000.0);
    linked = reply == 0x80;
    if (linked) std::printf("probe: linked at attempt %d\n", attempt);
  }
  if (!linked) {
    std::printf("probe: no handshake answered in %d attempts\n", options.attempts);
    return 2;
  }
  if (options.upload_path.empty()) return 0;

  std::vector<std::uint8_t> file = read_file(options.upload_path);
  file.push_back(0x00);  // the closing exchange
  std::vector<ExchangeTiming> timings;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < file.size(); ++i) {
    Waveform wave(pins, options.ticks);
    wave.exchange(file[i]);
    ExchangeTiming timing;
    const std::uint8_t reply = wave.reply(session.exchange(wave.bytes(), timing), 0);
    timings.push_back(timing);
    const auto expected = static_cast<std::uint8_t>(i & 0xFF);
    if (reply != expected) {
      std::printf("probe: exchange %zu: reply 0x%02X, expected 0x%02X\n", i, reply, expected);
      return 3;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("probe: uploaded %zu bytes and the closing 0x00, every reply right\n",
              file.size() - 1);
  print_timings(timings, seconds, file.size() - 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ClientOptions options;
  try {
    options = parse(argc, argv);
  } catch (const std::invalid_argument& bad) {
    std::fprintf(
        stderr,
        "ftdi_probe_client: %s\nusage: ftdi_probe_client [--baud=B] [--latency=MS] [--ticks=N] "
        "[--attempts=N] [--product=0x6014] [--write-timeout-ms=MS] [--upload=PATH]\n",
        bad.what());
    return 4;
  }
  try {
    return run(options);
  } catch (const std::exception& failure) {
    std::printf("probe: failed: %s\n", failure.what());
    return 1;
  }
}

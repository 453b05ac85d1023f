// gpio-link-test: plays the link's waveform on a GPIO chip's OUT, CLOCK and
// IN lines the way lptsend's GPIO adapter drives them (OUT and CLOCK in one
// output request, each data-register write one SET_VALUES; IN in an input
// request, each status read one GET_VALUES). Scaffolding for the QEMU test
// of the test chip (scripts/qemu-gpio-test) until lptsend itself runs there.
//
//   gpio-link-test CHIP info                   the chip and its lines
//   gpio-link-test CHIP request NAME           requests one line as an input
//   gpio-link-test CHIP upload [--active-low] FILE
//   gpio-link-test CHIP bench COUNT            times COUNT writes and reads
//
// CHIP is a /dev path or a chip label. --active-low requests the three
// lines active-low and inverts every value, so the wire stays the same.
// Exit status: 0 done, 1 a failed call (message on stderr), 2 usage,
// 3 no link after 8 attempts, 4 a wrong reply, 5 a refused request or open.
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpio_lines.h"

namespace {

using gpio_test::Chip;
using gpio_test::GpioError;
using gpio_test::LineRequest;

constexpr int kAttempts = 8;
constexpr std::uint8_t kRequest = 0xA0;
constexpr std::uint8_t kAnswer = 0x80;
constexpr std::uint8_t kInitialData = 8;  // data bit 3: no line of its own here
constexpr const char* kConsumer = "gpio-link-test";

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

/// The data register's bit 0 (data out) and bit 1 (clock) on OUT and
/// CLOCK, status bit 5 on IN; counts the writes and reads made.
class Wire {
 public:
  Wire(const Chip& chip, bool active_low)
      : invert_(active_low ? 3 : 0),
        outputs_(chip, {chip.offset_of("OUT"), chip.offset_of("CLOCK")}, "OUT,CLOCK",
                 GPIO_V2_LINE_FLAG_OUTPUT | (active_low ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0), invert_, kConsumer),
        input_(chip, {chip.offset_of("IN")}, "IN",
               GPIO_V2_LINE_FLAG_INPUT | (active_low ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0), 0, kConsumer) {}

  void write(std::uint8_t data) {
    outputs_.set((data & 3u) ^ invert_);
    ++writes;
  }
  bool read() {
    ++reads;
    return ((input_.get() ^ invert_) & 1u) != 0;
  }

  std::uint8_t exchange(std::uint8_t send) {
    std::uint8_t got = 0;
    for (int k = 7; k >= 0; --k) {
      const auto bit = static_cast<std::uint8_t>((send >> k) & 1u);
      write(bit);
      write(bit | 2u);
      got = static_cast<std::uint8_t>((got << 1) | (read() ? 1u : 0u));
      write(bit);
    }
    return got;
  }

  std::int64_t writes = 0;
  std::int64_t reads = 0;

 private:
  const std::uint64_t invert_;
  LineRequest outputs_;
  LineRequest input_;
};

int info(const Chip& chip) {
  const gpiochip_info chip_info = chip.info();
  std::printf("chip %s label %s lines %u\n", chip.path().c_str(), chip_info.label, chip_info.lines);
  for (unsigned offset = 0; offset < chip_info.lines; ++offset) {
    const gpio_v2_line_info line = chip.line_info(offset);
    std::printf("line %u %s %s%s consumer \"%s\"\n", offset, line.name,
                (line.flags & GPIO_V2_LINE_FLAG_OUTPUT) ? "output" : "input",
                (line.flags & GPIO_V2_LINE_FLAG_USED) ? " used" : "", line.consumer);
  }
  return 0;
}

int request(const Chip& chip, const std::string& name) {
  const unsigned offset = chip.offset_of(name);
  try {
    LineRequest line(chip, {offset}, name, GPIO_V2_LINE_FLAG_INPUT, 0, kConsumer);
  } catch (const GpioError& e) {
    if (e.error_number() != EBUSY && e.error_number() != EPERM) throw;
    std::printf("refused: %s\n", e.what());
    return 5;
  }
  std::printf("requested line %u %s\n", offset, name.c_str());
  return 0;
}

int upload(const Chip& chip, const std::string& path, bool active_low) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GpioError("opening " + path, errno);
  const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  Wire wire(chip, active_low);
  const std::int64_t started = now_ns();
  wire.write(kInitialData);
  int linked_at = 0;
  for (int attempt = 1; attempt <= kAttempts && linked_at == 0; ++attempt) {
    // The lone pulse that moves the byte boundary by one.
    wire.write(0);
    wire.write(2);
    wire.write(0);
    const std::uint8_t reply = wire.exchange(kRequest);
    std::printf("attempt %d: read 0x%02X\n", attempt, reply);
    if (reply == kAnswer) linked_at = attempt;
  }
  int status = 0;
  std::size_t exchanges = 0;
  if (linked_at == 0) {
    std::printf("no link after %d attempts\n", kAttempts);
    status = 3;
  } else {
    std::printf("linked at attempt %d\n", linked_at);
    for (std::size_t i = 0; i <= file.size() && status == 0; ++i) {
      const auto byte = static_cast<std::uint8_t>(i < file.size() ? file[i] : 0);
      const std::uint8_t reply = wire.exchange(byte);
      ++exchanges;
      const auto expected = static_cast<std::uint8_t>(i & 0xFF);
      if (reply != expected) {
        std::printf("exchange %zu: read 0x%02X, expected 0x%02X\n", i, reply, expected);
        status = 4;
      }
    }
    if (status == 0) std::printf("uploaded %zu bytes and the closing 0x00\n", file.size());
  }
  const double elapsed_us = static_cast<double>(now_ns() - started) / 1e3;
  std::printf("writes %lld reads %lld\n", static_cast<long long>(wire.writes), static_cast<long long>(wire.reads));
  std::printf("took %.0f ms, %.1f us per exchange\n", elapsed_us / 1e3,
              elapsed_us / static_cast<double>(exchanges + static_cast<std::size_t>(linked_at ? linked_at : kAttempts)));
  return status;
}

int bench(const Chip& chip, long count) {
  Wire wire(chip, false);
  // Data out toggled with the clock low: no pulse, the device stays put.
  std::int64_t started = now_ns();
  for (long i = 0; i < count; ++i) wire.write(static_cast<std::uint8_t>(i & 1));
  const double set_ns = static_cast<double>(now_ns() - started) / static_cast<double>(count);
  started = now_ns();
  for (long i = 0; i < count; ++i) wire.read();
  const double get_ns = static_cast<double>(now_ns() - started) / static_cast<double>(count);
  wire.write(0);
  std::printf("SET_VALUES %ld calls, %.0f ns each\n", count, set_ns);
  std::printf("GET_VALUES %ld calls, %.0f ns each\n", count, get_ns);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: gpio-link-test CHIP info | request NAME | upload [--active-low] FILE | bench COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return usage();
  const std::string& command = args[1];
  try {
    if (command == "upload" && (args.size() == 3 || (args.size() == 4 && args[2] == "--active-low"))) {
      const Chip chip(args[0]);
      return upload(chip, args.back(), args.size() == 4);
    }
    if (command == "info" && args.size() == 2) return info(Chip(args[0]));
    if (command == "request" && args.size() == 3) return request(Chip(args[0]), args[2]);
    if (command == "bench" && args.size() == 3 && std::stol(args[2]) > 0) {
      return bench(Chip(args[0]), std::stol(args[2]));
    }
  } catch (const GpioError& e) {
    std::fprintf(stderr, "gpio-link-test: %s\n", e.what());
    return (e.error_number() == EACCES || e.error_number() == EPERM) ? 5 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gpio-link-test: %s\n", e.what());
    return 1;
  }
  return usage();
}

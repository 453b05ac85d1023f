// gpio-port-bench SETTING COUNT: times lptsend's own GPIO adapter on a
// chip, COUNT data-register writes (one GPIO_V2_LINE_SET_VALUES_IOCTL each)
// and COUNT status reads (one GPIO_V2_LINE_GET_VALUES_IOCTL each), then an
// exchange's worth of both (24 writes and 8 reads) COUNT / 32 times.
// SETTING is what follows "gpio:" in LPTSEND_PORT. The writes toggle data
// out with the clock low, so a device on the lines sees no pulse.
//
// Prints "SET_VALUES N calls, X ns each", "GET_VALUES N calls, X ns each"
// and "exchange N times, X ns each (24 sets, 8 gets)". Exit status 0, 1 when
// the port fails (its message on stderr), 2 for wrong arguments.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/gpio/gpio_port.h"

namespace {

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int failed(const lpt::PlatformError& error) {
  std::fprintf(stderr, "gpio-port-bench: %s (%s)\n", lpt::error_message(error.code),
               error.message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (count < 32) {
    std::fprintf(stderr, "usage: gpio-port-bench CHIP:OUT,CLOCK,IN COUNT (COUNT >= 32)\n");
    return 2;
  }
  const lpt::Result<lpt::GpioOptions> options = lpt::parse_gpio_options(argv[1]);
  if (!options.ok()) return failed(options.error());
  const std::unique_ptr<lpt::Port> port =
      lpt::make_gpio_port(options.value(), std::string("gpio:") + argv[1]);
  if (lpt::Status refused = port->open(); !refused.ok()) return failed(refused.error());

  std::int64_t started = now_ns();
  for (long i = 0; i < count; ++i) {
    const lpt::Status e = port->write_data(static_cast<std::uint8_t>(i & 1));
    if (!e.ok()) return failed(e.error());
  }
  const std::int64_t set_ns = (now_ns() - started) / count;
  started = now_ns();
  for (long i = 0; i < count; ++i) {
    if (lpt::Result<std::uint8_t> read = port->read_status(); !read.ok()) {
      return failed(read.error());
    }
  }
  const std::int64_t get_ns = (now_ns() - started) / count;
  const long exchanges = count / 32;
  started = now_ns();
  for (long i = 0; i < exchanges; ++i) {
    for (int k = 0; k < 8; ++k) {
      for (std::uint8_t value : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{1}}) {
        if (lpt::Status e = port->write_data(value); !e.ok()) return failed(e.error());
      }
      if (lpt::Result<std::uint8_t> read = port->read_status(); !read.ok()) {
        return failed(read.error());
      }
    }
  }
  const std::int64_t exchange_ns = (now_ns() - started) / exchanges;
  if (lpt::Status released = port->release(); !released.ok()) return failed(released.error());
  std::printf("SET_VALUES %ld calls, %lld ns each\n", count, static_cast<long long>(set_ns));
  std::printf("GET_VALUES %ld calls, %lld ns each\n", count, static_cast<long long>(get_ns));
  std::printf("exchange %ld times, %lld ns each (24 sets, 8 gets)\n", exchanges,
              static_cast<long long>(exchange_ns));
  return 0;
}

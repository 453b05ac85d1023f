#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>

#include <cstdarg>
#include <cstdlib>

#include "platform/linux/avr/avr_core.h"

namespace lpt {

namespace {

/// simavr's messages would land on the run's screen: they are dropped.
void quiet_logger(avr_t*, const int, const char*, va_list) {}

/// In place of simavr's sleep in real time: a sleeping core's time passes
/// at once, in lock-step with the link.
void no_sleep(avr_t*, avr_cycle_count_t) {}

/// Wakes a sleeping core exactly when it is due (without one, simavr lets
/// a sleeping core jump about 1000 cycles ahead). Nothing else.
avr_cycle_count_t wake(avr_t*, avr_cycle_count_t, void*) { return 0; }

class SimavrCore final : public AvrCore {
 public:
  SimavrCore(avr_t* avr, ByteSink* uart) : avr_(avr), uart_(uart) {
    if (uart_ != nullptr) {
      avr_irq_t* output = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
      avr_irq_register_notify(output, &SimavrCore::uart_byte, this);
    }
  }
  ~SimavrCore() override {
    avr_terminate(avr_);
    std::free(avr_);
  }
  SimavrCore(const SimavrCore&) = delete;
  SimavrCore& operator=(const SimavrCore&) = delete;

  void drive(AvrPin pin, bool high) override {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << pin.bit);
    const bool now_high = (avr_->data[pin_register(pin)] & bit) != 0;
    if (now_high == high) return;
    avr_irq_t* irq =
        avr_io_getirq(avr_, static_cast<std::uint32_t>(AVR_IOCTL_IOPORT_GETIRQ(pin.port)), pin.bit);
    avr_raise_irq(irq, high ? 1u : 0u);
  }

  bool level(AvrPin pin) const override {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << pin.bit);
    const auto base = pin_register(pin);
    const bool output = (avr_->data[base + 1] & bit) != 0;     // DDRx
    return output ? (avr_->data[base + 2] & bit) != 0 : true;  // PORTx
  }

  Status run(std::int64_t count) override {
    // Towards the time the runs asked for in all: an instruction that ends
    // past one run's end shortens the next, so no lateness adds up.
    due_ += static_cast<avr_cycle_count_t>(count);
    if (avr_->cycle >= due_) return {};
    avr_cycle_timer_register(avr_, due_ - avr_->cycle, &wake, nullptr);
    while (avr_->cycle < due_) {
      const int state = avr_run(avr_);
      if (state == cpu_Done || state == cpu_Crashed) {
        avr_cycle_timer_cancel(avr_, &wake, nullptr);
        return PlatformError{
            ErrorCode::DeviceIoError,
            "running the firmware: the simulated ATmega328P stopped at cycle " +
                std::to_string(avr_->cycle) +
                (state == cpu_Crashed ? " (it crashed)" : " (it slept with interrupts off)")};
      }
    }
    return {};
  }

  std::int64_t cycles() const override { return static_cast<std::int64_t>(avr_->cycle); }

 private:
  /// PINx of the pin's port in data space; DDRx and PORTx follow it.
  static std::size_t pin_register(AvrPin pin) {
    return pin.port == 'B' ? 0x23 : pin.port == 'C' ? 0x26 : 0x29;
  }

  static void uart_byte(avr_irq_t*, uint32_t value, void* self) {
    static_cast<SimavrCore*>(self)->uart_->take(static_cast<std::uint8_t>(value));
  }

  avr_t* avr_;
  ByteSink* uart_;
  avr_cycle_count_t due_ = 0;
};

}  // namespace

bool avr_simulation_built() { return true; }

Result<std::unique_ptr<AvrCore>> make_avr_core(const std::string& elf_path, ByteSink* uart) {
  avr_global_logger_set(&quiet_logger);
  elf_firmware_t firmware{};
  if (elf_read_firmware(elf_path.c_str(), &firmware) != 0) {
    return PlatformError{ErrorCode::BadFileName,
                         "loading the firmware " + elf_path +
                             ": simavr cannot read it; name an ELF file built with avr-gcc "
                             "-mmcu=atmega328p"};
  }
  avr_t* avr = avr_make_mcu_by_name("atmega328p");
  if (avr == nullptr || avr_init(avr) != 0) {
    std::free(avr);
    return PlatformError{ErrorCode::DeviceUnavailable,
                         "starting the simulated ATmega328P: simavr has no such core; install "
                         "Debian's simavr and libsimavr-dev again"};
  }
  avr->log = LOG_NONE;
  avr->sleep = &no_sleep;
  firmware.frequency = static_cast<std::uint32_t>(AvrCore::kFrequencyHz);
  avr_load_firmware(avr, &firmware);
  // Copied into the core; the rest of what the reader allocated (its symbol
  // table) simavr may still point to.
  std::free(firmware.flash);
  std::free(firmware.eeprom);
  avr->frequency = static_cast<std::uint32_t>(AvrCore::kFrequencyHz);
  // The UART's bytes go to the sink alone, never to this program's output.
  std::uint32_t flags = 0;
  avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO);
  avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
  return std::unique_ptr<AvrCore>(std::make_unique<SimavrCore>(avr, uart));
}

}  // namespace lpt

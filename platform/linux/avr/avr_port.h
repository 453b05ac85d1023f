#pragma once
// An AVR firmware as the device (LPTSEND_PORT=avr:FIRMWARE.elf[,OPTIONS]):
// the firmware runs on a simulated ATmega328P whose three pins are the
// cable, in lock-step with the link. Every waveform is played by driving
// the pins and running the core for each step's units x cycles a unit, and
// every wait of the link passes in the core's time, so a run takes the
// simulated time the wire would and is the same every time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_sink.h"
#include "platform/linux/avr/avr_core.h"
#include "platform/linux/avr/avr_options.h"
#include "platform/port.h"

namespace lpt {

class AvrPort final : public Port {
 public:
  /// The simulated time a core runs before the first write: the PC's
  /// calibration window (0.2 s), so that the firmware has set itself up.
  static constexpr std::int64_t kStartCycles = AvrCore::kFrequencyHz / 5;

  /// The simulated time a release runs the core with the lines low, so
  /// that the bytes it holds leave its UART: 2 ms.
  static constexpr std::int64_t kDrainCycles = AvrCore::kFrequencyHz / 500;

  /// Not yet opened. `uart` (owned, may be null) keeps every byte out of
  /// the firmware's UART; it is opened with the port and finished at the
  /// release. `description` is what describe() gives ("avr:fw.elf").
  AvrPort(const AvrOptions& options, std::string description,
          std::unique_ptr<ByteFile> uart = nullptr);

  /// Checks the firmware file, opens the record, powers the core up, runs
  /// it through the calibration's window and gives it the phase's clock
  /// pulses. Refusals name the file and what to do. Once the core runs, a
  /// later open does nothing (the simulation goes on: a second upload).
  Status open() override;
  /// Drives the pins at once; no simulated time passes.
  Status write_data(std::uint8_t value) override;
  /// Status bit 5 is the level the firmware puts on its IN pin.
  Result<std::uint8_t> read_status() override;
  bool plays_waveforms() const override { return true; }
  bool lives_in_simulated_time() const override { return true; }
  /// Each step is held its units x cycles a unit of core time, and IN is
  /// sampled at the end of each sampled step; `unit_ns`, the PC's unit,
  /// plays no part.
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override;
  Status pass_units(std::int64_t units) override;
  /// Drives the lines low, runs the core kDrainCycles, and finishes the
  /// record (its failure is returned). The core lives on until the port is
  /// destroyed.
  Status release() override;
  std::string describe() const override { return description_; }

  /// Core cycles since power-up (0 before the open).
  std::int64_t simulated_cycles() const { return core_ ? core_->cycles() : 0; }

 private:
  void drive(std::uint8_t value);
  Status step(std::uint8_t value, std::int64_t units);
  std::uint8_t sample() const;
  Status uart_failure();
  PlatformError not_open() const;

  const AvrOptions options_;
  const std::string description_;
  std::unique_ptr<ByteFile> uart_;
  std::unique_ptr<AvrCore> core_;  // after uart_, which it writes to
};

}  // namespace lpt

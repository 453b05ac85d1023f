#pragma once
// FTDI's vendor control requests, as libftdi and the kernel's ftdi_sio send
// them on ep0 (bRequest numbers as in libftdi's ftdi.h and Linux's
// ftdi_sio.h; CHIP-NOTES.md lists what each carries).

#include <linux/usb/ch9.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bitbang_engine.h"

namespace ftdi_fake {

enum VendorRequest : std::uint8_t {
  kReset = 0x00,        ///< wValue 0: reset the port, 1: purge host-to-chip, 2: purge chip-to-host
  kModemCtrl = 0x01,    ///< DTR/RTS (no effect here)
  kSetFlowCtrl = 0x02,  ///< flow control (no effect here)
  kSetBaudRate = 0x03,  ///< wValue/wIndex: the divisor (chip_model.h)
  kSetData = 0x04,      ///< UART framing (no effect here)
  kPollModemStatus = 0x05,  ///< IN, 2 bytes: the modem and line status bytes
  kSetEventChar = 0x06,
  kSetErrorChar = 0x07,
  kSetLatencyTimer = 0x09,  ///< wValue low byte: milliseconds
  kGetLatencyTimer = 0x0A,  ///< IN, 1 byte
  kSetBitmode = 0x0B,       ///< wValue: mode << 8 | output-pin mask
  kReadPins = 0x0C,         ///< IN, 1 byte: the eight pins now
  kReadEeprom = 0x90,       ///< IN, 2 bytes: the word at word address wIndex
  kWriteEeprom = 0x91,      ///< wValue: the word, wIndex: its address
  kEraseEeprom = 0x92,
};

/// How ep0 answers one SETUP.
struct ControlAnswer {
  enum class Kind { Acknowledge, Data, Stall };
  Kind kind = Kind::Stall;
  std::vector<std::uint8_t> data;  ///< Kind::Data: at most wLength bytes
};

class VendorRequests {
 public:
  /// `engine` is not owned and must outlive this. `log`: print each
  /// request and its answer on standard error.
  VendorRequests(BitBangEngine& engine, bool log);

  /// Carries out `setup` on the chip and says how to answer it. Requests
  /// that are not FTDI vendor requests, or unknown ones, are stalled.
  ControlAnswer answer(const usb_ctrlrequest& setup);

 private:
  ControlAnswer answer_vendor(std::uint8_t request, std::uint16_t value, std::uint16_t index);

  BitBangEngine& engine_;
  const bool log_;
  // A 93C56's 128 words, blank (an FT232H without EEPROM reads the same).
  std::array<std::uint16_t, 128> eeprom_;
};

}  // namespace ftdi_fake

#include "vendor_requests.h"

#include <cstdio>

namespace ftdi_fake {

namespace {

ControlAnswer acknowledge() { return {ControlAnswer::Kind::Acknowledge, {}}; }
ControlAnswer data(std::vector<std::uint8_t> bytes) {
  return {ControlAnswer::Kind::Data, std::move(bytes)};
}
ControlAnswer stall() { return {ControlAnswer::Kind::Stall, {}}; }

}  // namespace

VendorRequests::VendorRequests(BitBangEngine& engine, bool log) : engine_(engine), log_(log) {
  eeprom_.fill(0xFFFF);
}

ControlAnswer VendorRequests::answer(const usb_ctrlrequest& setup) {
  engine_.count_request(setup.bRequest);
  const bool in = (setup.bRequestType & USB_DIR_IN) != 0;
  ControlAnswer answer = stall();
  if ((setup.bRequestType & USB_TYPE_MASK) == USB_TYPE_VENDOR) {
    answer = answer_vendor(setup.bRequest, setup.wValue, setup.wIndex);
    // A request read the wrong way round is refused, as the chip would.
    if (in != (answer.kind == ControlAnswer::Kind::Data)) answer = stall();
  }
  if (answer.data.size() > setup.wLength) answer.data.resize(setup.wLength);
  if (log_) {
    std::fprintf(stderr,
                 "fake_ft232h: request type 0x%02X bRequest 0x%02X wValue 0x%04X wIndex 0x%04X "
                 "wLength %u: %s",
                 setup.bRequestType, setup.bRequest, setup.wValue, setup.wIndex, setup.wLength,
                 answer.kind == ControlAnswer::Kind::Stall ? "stalled" : "answered");
    for (std::uint8_t byte : answer.data) std::fprintf(stderr, " %02X", byte);
    std::fprintf(stderr, "\n");
  }
  return answer;
}

ControlAnswer VendorRequests::answer_vendor(std::uint8_t request, std::uint16_t value,
                                            std::uint16_t index) {
  switch (request) {
    case kReset:
      if (value == 0 || value == 1) engine_.purge_host_to_chip();
      if (value == 0 || value == 2) engine_.purge_chip_to_host();
      return value <= 2 ? acknowledge() : stall();
    case kModemCtrl:
    case kSetFlowCtrl:
    case kSetData:
    case kSetEventChar:
    case kSetErrorChar: return acknowledge();
    case kSetBaudRate: engine_.set_baud(value, index); return acknowledge();
    case kPollModemStatus: return data({kModemStatus.begin(), kModemStatus.end()});
    case kSetLatencyTimer:
      engine_.set_latency(static_cast<std::uint8_t>(value & 0xFF));
      return acknowledge();
    case kGetLatencyTimer: return data({engine_.latency()});
    case kSetBitmode:
      engine_.set_bitmode(static_cast<std::uint8_t>(value >> 8),
                          static_cast<std::uint8_t>(value & 0xFF));
      return acknowledge();
    case kReadPins: return data({engine_.read_pins()});
    case kReadEeprom: {
      const std::uint16_t word = index < eeprom_.size() ? eeprom_[index] : 0xFFFF;
      return data({static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)});
    }
    case kWriteEeprom:
      if (index < eeprom_.size()) eeprom_[index] = value;
      return acknowledge();
    case kEraseEeprom: eeprom_.fill(0xFFFF); return acknowledge();
    default: return stall();
  }
}

}  // namespace ftdi_fake

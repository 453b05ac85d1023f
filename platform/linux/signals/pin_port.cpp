#include "platform/linux/signals/pin_port.h"

namespace lpt {

Status PinPort::open() {
  if (open_) return {};
  if (Status refused = take(); !refused.ok()) return refused;
  if (Status refused = lines_.start(describe()); !refused.ok()) {
    (void)let_go();
    put_down();
    return refused;
  }
  open_ = true;
  return {};
}

Status PinPort::refusal_of_access() const {
  if (!open_) {
    return PlatformError{ErrorCode::DeviceIoError, "using " + describe() + ": " + not_open_text()};
  }
  if (!lines_.held()) return not_taken_again();
  return {};
}

Status PinPort::write_data(std::uint8_t value) {
  if (Status refused = refusal_of_access(); !refused.ok()) return refused;
  lines_.recording(value);
  return write_pins(value);
}

Result<std::uint8_t> PinPort::read_status() {
  if (Status refused = refusal_of_access(); !refused.ok()) return refused.error();
  return read_pins();
}

Status PinPort::release() {
  if (!open_) return {};
  // Nothing is left to report to at the end of a run: the kernel takes the
  // adapter back when its descriptors close in any case.
  lower_in_ordinary_code();
  lines_.finish();
  open_ = false;
  put_down();
  return {};
}

}  // namespace lpt

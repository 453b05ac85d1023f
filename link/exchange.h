#pragma once
// One byte each way over the link, most significant bit first. The bit loop
// lives here and nowhere else; the port only sets and samples pins.

#include <cstdint>

#include "link/delay.h"
#include "platform/port.h"

namespace lpt {

class Link {
 public:
  /// Neither is owned; both must outlive the link.
  Link(Port& port, const DelayUnit& delay) : port_(port), delay_(delay) {}

  /// Sends the low eight bits of `byte_to_send` and stores the byte received
  /// in the same eight clock pulses in `reply`, as a whole number 0 to 255.
  /// 24 port writes, 8 port reads and 27 delay units; the port is left with
  /// data out = bit 0 of the byte and the clock low. Cannot fail.
  void exchange_byte(const std::int16_t& byte_to_send, float& reply);

  Port& port() { return port_; }

 private:
  Port& port_;
  const DelayUnit& delay_;
};

}  // namespace lpt

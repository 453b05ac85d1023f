#include "link/exchange.h"

#include "link/pins.h"

namespace lpt {

void Link::exchange_byte(const std::int16_t& byte_to_send, float& reply) {
  float accumulator = 0.0f;
  // The byte is taken as a sign-extended 32-bit value; only bits 7 to 0 are
  // ever tested.
  const std::int32_t byte = byte_to_send;
  for (float bit_index = 7.0f; !(bit_index < 0.0f); bit_index = bit_index - 1.0f) {
    // 2 to the power of the bit index: 128, 64, ... 1.
    const std::int32_t weight = std::int32_t{1} << static_cast<int>(bit_index);
    const float send_bit = (byte & weight) != 0 ? 1.0f : 0.0f;
    const std::uint8_t data = static_cast<std::uint8_t>(send_bit);

    port_.port_out(data_port, data);  // clock low, data set up
    delay_.delay_unit();
    port_.port_out(data_port, static_cast<std::uint8_t>(data | pins::kClock));  // clock high
    delay_.delay_unit();
    if ((port_.port_in(status_port) & pins::kDataIn) != 0) {
      accumulator = accumulator + static_cast<float>(weight);
    }
    port_.port_out(data_port, data);  // clock low, data held
    delay_.delay_unit();
  }
  delay_.delay_unit();
  delay_.delay_unit();
  delay_.delay_unit();
  reply = accumulator;
}

}  // namespace lpt

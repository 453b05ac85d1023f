/*
 * Builds the structure for a line request from zeroed memory: offsets and consumer first, then
 * flags common to all lines, then attributes for what differs by line or carries output values.
 */
#include "platform/linux/gpio/gpio_kernel_request.h"

#include <cstring>

namespace lpt {

namespace {

std::uint64_t bias_flags(GpioBias bias) {
  switch (bias) {
    case GpioBias::AsIs: return 0;
    case GpioBias::PullUp: return GPIO_V2_LINE_FLAG_BIAS_PULL_UP;
    case GpioBias::PullDown: return GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN;
    case GpioBias::Disabled: return GPIO_V2_LINE_FLAG_BIAS_DISABLED;
  }
  return 0;
}

}  // namespace

gpio_v2_line_request kernel_line_request(const GpioLineRequest& request) noexcept {
  gpio_v2_line_request lines{};
  // Relies on count being at most kMaxLines, the size of the source array.
  for (std::size_t i = 0; i < request.count; ++i) lines.offsets[i] = request.offsets[i];
  lines.num_lines = static_cast<std::uint32_t>(request.count);
  // Copying one byte less than the field leaves its last zero in place, so a long name is cut but
  // still terminated.
  std::strncpy(lines.consumer, request.consumer, sizeof lines.consumer - 1);
  const std::uint64_t direction =
      request.output ? std::uint64_t{GPIO_V2_LINE_FLAG_OUTPUT}
                     : std::uint64_t{GPIO_V2_LINE_FLAG_INPUT} | bias_flags(request.bias);
  gpio_v2_line_config& config = lines.config;
  config.flags = direction;
  // Flags for some lines only are an attribute with their mask.
  if (request.active_low == request.all()) {
    config.flags |= GPIO_V2_LINE_FLAG_ACTIVE_LOW;
  } else if (request.active_low != 0) {
    gpio_v2_line_config_attribute& attribute = config.attrs[config.num_attrs++];
    attribute.attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
    attribute.attr.flags = direction | GPIO_V2_LINE_FLAG_ACTIVE_LOW;
    attribute.mask = request.active_low;
  }
  if (request.output) {
    gpio_v2_line_config_attribute& attribute = config.attrs[config.num_attrs++];
    attribute.attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    // These are logical values: a 1 on an active-low line drives it physically low.
    attribute.attr.values = request.initial_values;
    attribute.mask = request.all();
  }
  return lines;
}

}  // namespace lpt

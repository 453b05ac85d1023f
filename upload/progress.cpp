#include "upload/progress.h"

#include <cmath>

namespace lpt {

int progress_percentage(std::int64_t position, std::int64_t length) {
  // float: the quotient is rounded to single precision before the product,
  // and that rounding decides what is shown (0.64 shows as 63).
  const float progress_fraction =
      static_cast<float>(static_cast<double>(position) / static_cast<double>(length));
  return static_cast<int>(std::floor(static_cast<double>(progress_fraction) * 100.0));
}

}  // namespace lpt

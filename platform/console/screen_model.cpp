#include "platform/console/screen_model.h"

#include <algorithm>

#include "platform/console.h"

namespace lpt {

void ScreenModel::locate(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
}

void ScreenModel::advance_row(ScreenEvents& events, bool wrapped) {
  const bool scrolled = row_ == kScreenRows;
  if (!scrolled) ++row_;
  column_ = 1;
  events.line_end(scrolled, wrapped);
}

void ScreenModel::print_text(std::string_view text, ScreenEvents& events) {
  const int room = kScreenColumns - column_ + 1;
  if (column_ != 1 && static_cast<int>(text.size()) > room) {
    advance_row(events, false);
  }
  while (!text.empty()) {
    if (column_ > kScreenColumns) advance_row(events, true);
    const std::size_t fits =
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(kScreenColumns - column_ + 1));
    events.put(row_, column_, text.substr(0, fits));
    column_ += static_cast<int>(fits);
    text.remove_prefix(fits);
  }
}

}  // namespace lpt

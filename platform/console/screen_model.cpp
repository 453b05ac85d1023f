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
  std::size_t cells = cell_count(text, encoding_);
  const auto room = [this] {
    const int columns_left = kScreenColumns - column_ + 1;
    return static_cast<std::size_t>(columns_left);
  };
  if (column_ != 1 && cells > room()) advance_row(events, false);
  while (!text.empty()) {
    if (column_ > kScreenColumns) advance_row(events, true);
    const std::size_t fits = std::min(cells, room());
    const std::size_t bytes = bytes_of_cells(text, fits, encoding_);
    events.put(row_, column_, text.substr(0, bytes));
    column_ += static_cast<int>(fits);
    cells -= fits;
    text.remove_prefix(bytes);
  }
}

}  // namespace lpt

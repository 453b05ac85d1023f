#include "pty/expected_screen.h"

#include <algorithm>

#include "platform/console/cp437.h"
#include "pty/virtual_screen.h"

namespace lpt::pty {

namespace {

std::string glyph(unsigned char byte) { return utf8(byte == 0 ? U' ' : cp437_glyph(byte)); }

std::string joined_without_trailing_blanks(const std::vector<std::string>& cells) {
  std::string row;
  for (const std::string& cell : cells) row += cell;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

}  // namespace

std::string glyphs(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) text += glyph(static_cast<unsigned char>(byte));
  return text;
}

ExpectedScreen::ExpectedScreen(const std::vector<std::string>& rows)
    : cells_(kRows, std::vector<std::string>(kColumns, " ")) {
  // A seeded row is kept as one piece in its first cell: only its text is
  // compared, and nothing here writes over it.
  for (std::size_t i = 0; i < rows.size() && i < cells_.size(); ++i) cells_[i][0] = rows[i];
  row_ = std::min(static_cast<int>(rows.size()) + 1, kRows);
}

void ExpectedScreen::print_text(std::string_view bytes) {
  if (column_ != 1 && static_cast<int>(bytes.size()) > kColumns - column_ + 1) line_end();
  for (const char byte : bytes) {
    if (column_ > kColumns) line_end();
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
        glyph(static_cast<unsigned char>(byte));
    ++column_;
  }
}

void ExpectedScreen::print_line(std::string_view bytes) {
  print_text(bytes);
  line_end();
}

void ExpectedScreen::locate(int row, int column) {
  row_ = row;
  column_ = column;
}

void ExpectedScreen::line_end() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  scrolled_off_.push_back(joined_without_trailing_blanks(cells_.front()));
  cells_.erase(cells_.begin());
  cells_.emplace_back(kColumns, " ");
}

std::vector<std::string> ExpectedScreen::transcript() const {
  std::vector<std::string> lines = scrolled_off_;
  for (const auto& row : cells_) lines.push_back(joined_without_trailing_blanks(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace lpt::pty

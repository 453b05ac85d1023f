#pragma once
// A console that keeps an 80 x 24 grid of code page 437 bytes, the way the
// operator's screen would show them, and the order of what was written.

#include <array>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console/screen_model.h"

namespace lpt::testing {

class FakeConsole final : public Console, private ScreenEvents {
 public:
  FakeConsole() { clear(); }

  void clear_screen() override {
    clear();
    model_.home();
    log_.push_back("<clear>");
  }
  void locate(int row, int column) override {
    model_.locate(row, column);
    log_.push_back("<locate " + std::to_string(row) + "," + std::to_string(column) + ">");
  }
  void print_text(std::string_view text) override { model_.print_text(text, *this); }
  void print_line(std::string_view text) override {
    print_text(text);
    model_.line_end(*this);
    lines_.push_back(pending_line_);
    pending_line_.clear();
  }
  bool is_interactive() const override { return interactive; }
  int cursor_column() const override { return model_.column(); }

  /// Row `row` (1-based) as 80 characters.
  std::string row(int row) const { return rows_[index(row)]; }
  /// Row `row` without trailing blanks.
  std::string row_text(int row) const {
    std::string text = rows_[index(row)];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  int cursor_row() const { return model_.row(); }
  /// Every print_line's text (what print_text put before it included), in order.
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& log() const { return log_; }

  bool interactive = true;

 private:
  /// The index of a 1-based row or column.
  static std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }
  void clear() {
    for (auto& r : rows_) r.assign(kScreenColumns, ' ');
  }
  void put(int row, int column, std::string_view run) override {
    rows_[index(row)].replace(index(column), run.size(), run);
    pending_line_ += run;
    log_.push_back(std::string(run));
  }
  void line_end(bool scrolled, bool) override {
    if (!scrolled) return;
    for (std::size_t r = 0; r + 1 < rows_.size(); ++r) rows_[r] = rows_[r + 1];
    rows_.back().assign(kScreenColumns, ' ');
  }

  ScreenModel model_;
  std::array<std::string, kScreenRows> rows_;
  std::vector<std::string> lines_;
  std::vector<std::string> log_;
  std::string pending_line_;
};

}  // namespace lpt::testing

#include "platform/linux/terminal/stream_console.h"

namespace lpt {

void StreamConsole::print_text(std::string_view cp437_text) {
  model_.print_text(cp437_text, *this);
  write_buffer();
}

void StreamConsole::print_line(std::string_view cp437_text) {
  model_.print_text(cp437_text, *this);
  model_.line_end(*this);
  write_buffer();
}

void StreamConsole::put(int, int, std::string_view cp437_run) {
  append_screen_text(cp437_run, encoding_, buffer_);
}

void StreamConsole::line_end(bool, bool wrapped) {
  if (!wrapped) buffer_ += "\r\n";
}

void StreamConsole::write_buffer() {
  if (buffer_.empty()) return;
  if (!output_failed_ && !output_->write_all(buffer_).ok()) output_failed_ = true;
  buffer_.clear();
}

}  // namespace lpt

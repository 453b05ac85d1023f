#pragma once
// The console when standard output is no terminal (a file, a pipe, a
// terminal without cursor addressing): a plain log of the text.

#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console/cp437.h"
#include "platform/console/screen_model.h"
#include "platform/linux/files/output_sink.h"

namespace lpt {

/// Follows the 80 x 24 model for the cursor but writes only the text:
/// - every line end the model gives (print_line, and a text longer than the
///   rest of the row starting on a new line) is CR LF;
/// - a wrap past column 80 writes nothing, so long lines stay whole;
/// - clear_screen and locate write nothing but move the model's cursor;
/// - bytes are written at the end of every call (every line end included),
///   so a log followed live is current.
/// Text is encoded as on a terminal (`encoding`), control bytes never raw.
/// A write that fails ends all output of this console; the run goes on.
class StreamConsole final : public Console, private ScreenEvents {
 public:
  StreamConsole(std::unique_ptr<OutputSink> output, TextEncoding encoding)
      : output_(std::move(output)), encoding_(encoding), model_(encoding) {}

  void clear_screen() override { model_.home(); }
  void locate(int row, int column) override { model_.locate(row, column); }
  void print_text(std::string_view cp437_text) override;
  void print_line(std::string_view cp437_text) override;
  bool is_interactive() const override { return false; }
  int cursor_column() const override { return model_.column(); }

 private:
  void put(int row, int column, std::string_view cp437_run) override;
  void line_end(bool scrolled, bool wrapped) override;
  void write_buffer();

  std::unique_ptr<OutputSink> output_;
  TextEncoding encoding_;
  ScreenModel model_;
  std::string buffer_;
  bool output_failed_ = false;
};

}  // namespace lpt

#pragma once
// A terminal console over a recording output, for the console's tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "fakes/recording_output.h"
#include "platform/linux/terminal/terminal_console.h"

namespace lpt::testing {

/// ESC as ^[, LF as ^J, CR as ^M; everything else as it is.
inline std::string readable(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    if (byte == '\x1B') {
      shown += "^[";
    } else if (byte == '\n') {
      shown += "^J";
    } else if (byte == '\r') {
      shown += "^M";
    } else {
      shown += byte;
    }
  }
  return shown;
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void start(const char* terminal = "xterm", TextEncoding encoding = TextEncoding::Utf8) {
    auto capabilities = load_terminal_capabilities(terminal, -1);
    ASSERT_TRUE(capabilities.has_value()) << "no terminfo entry for " << terminal;
    console = std::make_unique<TerminalConsole>(
        std::move(*capabilities), std::make_unique<RecordingOutput>(record), encoding);
  }
  /// The bytes written since the last call, readable.
  std::string taken() { return readable(raw_taken()); }
  /// Starts the record afresh, for a terminal of `rows` rows.
  void new_record(int rows = 24) {
    record = {};
    record.rows = rows;
    seen_ = 0;
  }
  std::string signal_bytes() { return readable(raw_signal_bytes()); }
  /// The bytes written since the last call, as they are.
  std::string raw_taken() {
    const std::string all = record.all_writes();
    const std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  std::string raw_signal_bytes() {
    std::string bytes = std::move(record.signal_bytes);
    record.signal_bytes.clear();
    return bytes;
  }

  OutputRecord record;
  std::unique_ptr<TerminalConsole> console;

 private:
  std::size_t seen_ = 0;
};

}  // namespace lpt::testing

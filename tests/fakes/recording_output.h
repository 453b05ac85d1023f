#pragma once
// An OutputSink that records what a console writes, into a record that the
// test keeps (the console owns the sink and may outlive the test's view).

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/output_sink.h"

namespace lpt::testing {

struct OutputRecord {
  /// Each write_all call's bytes, in order.
  std::vector<std::string> writes;
  /// Everything written through write_from_signal.
  std::string signal_bytes;
  /// What rows() answers.
  int rows = 24;
  /// When true, write_all fails (and records nothing).
  bool fail = false;

  std::string all_writes() const {
    std::string joined;
    for (const std::string& write : writes) joined += write;
    return joined;
  }
};

class RecordingOutput final : public OutputSink {
 public:
  explicit RecordingOutput(OutputRecord& record) : record_(record) {}

  Status write_all(std::string_view bytes) override {
    if (record_.fail) return PlatformError{ErrorCode::DeviceIoError, "writing to the recorder: refused"};
    record_.writes.emplace_back(bytes);
    return std::nullopt;
  }
  void write_from_signal(const char* bytes, std::size_t size) noexcept override {
    record_.signal_bytes.append(bytes, size);
  }
  int rows() const override { return record_.rows; }

 private:
  OutputRecord& record_;
};

}  // namespace lpt::testing

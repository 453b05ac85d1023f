#pragma once
// An OutputSink that records what a console writes, into a record that the
// test keeps (the console owns the sink and may outlive the test's view).

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/files/output_sink.h"

namespace lpt::testing {

struct OutputRecord {
  /// Each write_all call's bytes, in order.
  std::vector<std::string> writes;
  /// Everything written through write_from_signal.
  std::string signal_bytes;
  /// What rows() and columns() answer.
  int rows = 24;
  int columns = 80;
  /// When true, write_all fails (and records nothing).
  bool fail = false;
  /// When true, write_from_signal takes nothing (a terminal stopped with
  /// Ctrl+S until its wait ended) and says so.
  bool refuse_signal_writes = false;
  /// When set, the next write_all calls it once halfway through its bytes,
  /// as a check point inside a blocked write would run.
  std::function<void()> inside_next_write;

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
    if (record_.fail)
      return PlatformError{ErrorCode::DeviceIoError, "writing to the recorder: refused"};
    if (record_.inside_next_write) {
      const std::function<void()> check_point = std::move(record_.inside_next_write);
      record_.inside_next_write = nullptr;
      const std::size_t half = bytes.size() / 2;
      const std::size_t index = record_.writes.size();
      record_.writes.emplace_back(bytes.substr(0, half));
      check_point();  // what it writes itself comes after this entry
      record_.writes[index].append(bytes.substr(half));
      return {};
    }
    record_.writes.emplace_back(bytes);
    return {};
  }
  bool write_from_signal(const char* bytes, std::size_t size) noexcept override {
    if (record_.refuse_signal_writes) return size == 0;
    record_.signal_bytes.append(bytes, size);
    return true;
  }
  int rows() const override { return record_.rows; }
  int columns() const override { return record_.columns; }

 private:
  OutputRecord& record_;
};

}  // namespace lpt::testing

#pragma once
// An adapter without hardware, for every test that needs a port: it records
// what is written and read, answers reads from a function of the read's
// number (or passes both on to another port), can be made to refuse from a
// chosen write or read on, can play whole waveforms, and calls a hook at
// each access.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"

namespace lpt::testing {

class FakePort final : public Port {
 public:
  Status open() override {
    ++opens;
    if (open_error) return *open_error;
    if (target != nullptr) {
      if (Status failed = target->open(); !failed.ok()) return failed;
    }
    is_open = true;
    return {};
  }

  Status write_data(std::uint8_t value) override {
    if (write_error && writes.size() >= write_error_from) return *write_error;
    if (on_write) on_write(writes.size(), value);
    if (target != nullptr) {
      if (Status failed = target->write_data(value); !failed.ok()) {
        if (!keep_going_after_target_failures) return failed;
        target_failures.push_back(failed.error().message);
      }
    }
    writes.push_back(value);
    data = value;
    return {};
  }

  Result<std::uint8_t> read_status() override {
    if (read_error && reads >= read_error_from) return *read_error;
    if (on_read) on_read(reads);
    std::uint8_t value = status ? status(reads) : 0;
    if (target != nullptr) {
      Result<std::uint8_t> read = target->read_status();
      if (!read.ok()) return read;
      value = read.value();
    }
    ++reads;
    return value;
  }

  bool plays_waveforms() const override { return plays; }
  bool lives_in_simulated_time() const override { return simulated_time; }
  /// Recorded; the target is not told (a device model has no time).
  Status pass_units(std::int64_t units) override {
    passed_units.push_back(units);
    return {};
  }

  /// Records the waveform and its unit, then plays it on this port itself,
  /// step by step and without waiting, so that writes, reads and the target
  /// see what a chip would have driven and sampled.
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override {
    played.push_back(waveform);
    play_units_ns.push_back(unit_ns);
    std::size_t taken = 0;
    for (const Waveform::Step& step : waveform) {
      if (Status failed = write_data(step.data); !failed.ok()) return failed;
      if (!step.sample) continue;
      Result<std::uint8_t> read = read_status();
      if (!read.ok()) return read.error();
      samples[taken++] = read.value();
    }
    return {};
  }

  std::size_t exchanges_in_flight() const override { return window; }
  /// Records the stream's length, then plays each waveform as play() does.
  Status play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                     std::span<std::uint8_t> samples) override {
    streams.push_back(waveforms.size());
    return Port::play_stream(waveforms, unit_ns, samples);
  }
  void note(std::string_view text) override { notes.emplace_back(text); }

  Status release() override {
    ++releases;
    if (is_open && !writes.empty()) left = 0;
    Status failed = release_error ? Status{*release_error} : Status{};
    if (target != nullptr) {
      if (Status target_failed = target->release(); failed.ok()) failed = target_failed;
    }
    is_open = false;
    release_error.reset();
    return failed;
  }
  std::string describe() const override { return name; }

  std::string name = "fake";
  /// When set (not owned), every access also goes to it, and its answers
  /// are this port's.
  Port* target = nullptr;
  /// Status register at read number n (0-based); 0 when unset.
  std::function<std::uint8_t(int)> status;
  /// Called before write number n (0-based) with its value, and before read
  /// number n: the place for a test to act in the middle of a run.
  std::function<void(std::size_t n, std::uint8_t value)> on_write;
  std::function<void(int n)> on_read;
  /// True: a failed write of the target is kept in target_failures and the
  /// write goes on as if it had worked (to see what follows a failure).
  bool keep_going_after_target_failures = false;
  std::vector<std::string> target_failures;
  /// True: the port takes whole waveforms (Port::play).
  bool plays = false;
  /// True: the port's device lives in simulated time, and each wait of the
  /// link is kept in passed_units (Port::pass_units) instead of spent.
  bool simulated_time = false;
  std::vector<std::int64_t> passed_units;
  /// What exchanges_in_flight() gives.
  std::size_t window = 1;

  std::optional<PlatformError> open_error;
  /// Returned by the next release.
  std::optional<PlatformError> release_error;
  /// Returned by write number `write_error_from` (0-based) and every later one.
  std::optional<PlatformError> write_error;
  std::size_t write_error_from = 0;
  /// Returned by read number `read_error_from` (0-based) and every later one.
  std::optional<PlatformError> read_error;
  int read_error_from = 0;

  /// The writes that succeeded, in order, and the last of them.
  std::vector<std::uint8_t> writes;
  std::uint8_t data = 0;
  /// How many reads succeeded.
  int reads = 0;
  /// Every waveform handed to play(), with its unit.
  std::vector<Waveform> played;
  std::vector<std::int64_t> play_units_ns;
  /// The length of every stream handed to play_stream(), in order.
  std::vector<std::size_t> streams;
  /// Every note(), in order.
  std::vector<std::string> notes;
  int opens = 0;
  int releases = 0;
  bool is_open = false;
  /// The data register as release() leaves it (every line low), once written.
  std::optional<std::uint8_t> left;
};

}  // namespace lpt::testing

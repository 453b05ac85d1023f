#pragma once
// Lean stand-ins for the services around the link, for benchmarks: nothing
// here allocates or does any work per call beyond a counter, so what is
// measured is the program's own logic.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/port.h"

namespace lpt::bench {

/// A clock that makes the delay calibration count exactly `polls` polls:
/// the start reading, then `polls` readings below start + 0.2 s, then one
/// at or above it, and the same late reading from then on. With 0 every
/// delay unit is one loop step.
class PollCountClock final : public Clock {
 public:
  explicit PollCountClock(std::int32_t polls) : polls_(polls) {}
  float clock_seconds() override {
    ++readings;
    // The first reading is the start; readings 2 .. polls + 1 stay on it.
    return readings <= static_cast<std::int64_t>(polls_) + 1 ? kStart : kStart + 1.0f;
  }
  std::int64_t readings = 0;

 private:
  static constexpr float kStart = 1000.0f;
  const std::int32_t polls_;
};

/// Counts calls and follows the cursor's column; keeps no text.
class LeanConsole final : public Console {
 public:
  void clear_screen() override {
    ++calls;
    column_ = 1;
  }
  void locate(int, int column) override {
    ++calls;
    column_ = column;
  }
  void print_text(std::string_view text) override {
    ++calls;
    column_ = static_cast<int>((column_ - 1 + static_cast<int>(text.size())) % kScreenColumns) + 1;
  }
  void print_line(std::string_view) override {
    ++calls;
    column_ = 1;
  }
  bool is_interactive() const override { return false; }
  int cursor_column() const override { return column_; }

  std::int64_t calls = 0;

 private:
  int column_ = 1;
};

/// No key is ever typed; input counts as redirected.
class IdleKeyboard final : public Keyboard {
 public:
  std::string poll_key() override {
    ++polls;
    return {};
  }
  std::string wait_key() override { return {}; }
  bool is_interactive() const override { return false; }
  bool input_ended() const override { return true; }

  std::int64_t polls = 0;
};

/// An adapter that passes everything on to `inner` (not owned) and counts
/// the data writes and status reads that reach it: the accesses the link
/// makes, one by one. Whole waveforms, for an adapter that takes them, are
/// passed on as they are and counted apart.
class CountingPort final : public Port {
 public:
  explicit CountingPort(Port& inner) : inner_(inner) {}
  Status open() override { return inner_.open(); }
  Status write_data(std::uint8_t value) override {
    ++writes;
    return inner_.write_data(value);
  }
  Result<std::uint8_t> read_status() override {
    ++reads;
    return inner_.read_status();
  }
  bool plays_waveforms() const override { return inner_.plays_waveforms(); }
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> samples) override {
    return inner_.play(waveform, unit_ns, samples);
  }
  std::size_t exchanges_in_flight() const override { return inner_.exchanges_in_flight(); }
  Status play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                     std::span<std::uint8_t> samples) override {
    return inner_.play_stream(waveforms, unit_ns, samples);
  }
  void note(std::string_view text) override { inner_.note(text); }
  Status release() override { return inner_.release(); }
  void unit_measured(std::int64_t unit_ns) override { inner_.unit_measured(unit_ns); }
  std::string describe() const override { return inner_.describe(); }

  std::int64_t writes = 0;
  std::int64_t reads = 0;

 private:
  Port& inner_;
};

/// Passes every call on to `inner` (not owned) and counts the calls of the
/// byte path. At open_binary, the point where the transfer is about to
/// begin, it notes the watched port's counts so far and calls
/// `on_open_binary`.
class CountingFiles final : public Files {
 public:
  explicit CountingFiles(Files& inner) : inner_(inner) {}
  /// Notes `port`'s counts (not owned) at each open_binary.
  void watch(const CountingPort& port) { port_ = &port; }

  Status open_input(std::string_view name) override { return inner_.open_input(name); }
  Status open_binary(std::string_view name) override {
    if (port_) {
      writes_at_open = port_->writes;
      reads_at_open = port_->reads;
    }
    if (on_open_binary) on_open_binary();
    return inner_.open_binary(name);
  }
  Status read_next_byte(char& buffer) override {
    if (++byte_reads == next_mark_) {
      next_mark_ += mark_every_;
      on_mark_();
    }
    return inner_.read_next_byte(buffer);
  }
  Result<std::int64_t> file_length() override {
    ++length_calls;
    return inner_.file_length();
  }
  std::int64_t file_position() const override { return inner_.file_position(); }
  Status close_all() override { return inner_.close_all(); }
  std::string open_name() const override { return inner_.open_name(); }

  std::int64_t byte_reads = 0;
  std::int64_t length_calls = 0;
  std::int64_t writes_at_open = 0;
  std::int64_t reads_at_open = 0;
  std::function<void()> on_open_binary;
  /// Calls `mark` before every `every`-th read_next_byte from now on (the
  /// first one after the next `every` reads).
  void mark_every(std::int64_t every, std::function<void()> mark) {
    mark_every_ = every;
    next_mark_ = byte_reads + every;
    on_mark_ = std::move(mark);
  }

 private:
  Files& inner_;
  const CountingPort* port_ = nullptr;
  std::int64_t mark_every_ = 0;
  std::int64_t next_mark_ = -1;  // never, until mark_every
  std::function<void()> on_mark_;
};

}  // namespace lpt::bench

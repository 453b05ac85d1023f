#pragma once
// A port between the link and an adapter that keeps what each play drove
// and sampled: the replies of every exchange, the lone pulses, the samples
// and the units played and passed. It hands the adapter whole waveforms
// when the adapter takes them, else plays them pin by pin without waiting,
// so a simulated device and a co-simulated firmware are compared alike.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/waveforms.h"
#include "platform/port.h"

namespace lpt::testing {

class RecordingPort final : public Port {
 public:
  /// `inner` is not owned and must outlive this.
  explicit RecordingPort(Port& inner) : inner_(inner) {}

  Status open() override { return inner_.open(); }
  Status write_data(std::uint8_t value) override { return inner_.write_data(value); }
  Result<std::uint8_t> read_status() override { return inner_.read_status(); }
  bool plays_waveforms() const override { return true; }
  bool lives_in_simulated_time() const override { return inner_.lives_in_simulated_time(); }
  Status pass_units(std::int64_t units) override {
    units_passed += units;
    return inner_.pass_units(units);
  }
  Status play(const Waveform& waveform, std::int64_t unit_ns,
              std::span<std::uint8_t> taken) override {
    if (inner_.plays_waveforms()) {
      if (Status failed = inner_.play(waveform, unit_ns, taken); !failed.ok()) return failed;
    } else {
      std::size_t next = 0;
      for (const Waveform::Step& step : waveform) {
        if (Status failed = inner_.write_data(step.data); !failed.ok()) return failed;
        if (!step.sample) continue;
        Result<std::uint8_t> read = inner_.read_status();
        if (!read.ok()) return read.error();
        taken[next++] = read.value();
      }
    }
    units_played += waveform.units();
    const std::size_t count = waveform.samples();
    if (count == 0) ++lone_pulses;
    if (count == 0) return {};
    samples.insert(samples.end(), taken.begin(),
                   taken.begin() + static_cast<std::ptrdiff_t>(count));
    replies.push_back(received_byte(taken.first(count)));
    return {};
  }
  Status release() override { return inner_.release(); }
  std::string describe() const override { return inner_.describe(); }

  std::vector<std::uint8_t> replies;
  std::vector<std::uint8_t> samples;
  int lone_pulses = 0;
  std::int64_t units_played = 0;
  std::int64_t units_passed = 0;

 private:
  Port& inner_;
};

}  // namespace lpt::testing

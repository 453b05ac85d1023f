#pragma once
// The link's view of its adapter: the port opened at its first use, and
// every failure of the adapter turned into the end of the run.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/port.h"
#include "platform/run_end.h"

namespace lpt {

class LinkPort {
 public:
  /// Neither is owned; both must outlive this. `failures` is where an
  /// adapter's failure goes: it shows it and ends the run.
  LinkPort(Port& adapter, FailureReport& failures) : adapter_(adapter), failures_(failures) {}

  /// Drives the data lines. The first access opens the adapter. A refused
  /// open or a failed write ends the run (RunEnded) through the failure
  /// report.
  void write_data(std::uint8_t value);
  /// Samples the status lines. Ends the run as write_data does.
  std::uint8_t read_status();

  /// True when the adapter takes whole waveforms (Port::plays_waveforms).
  bool plays_waveforms() const { return adapter_.plays_waveforms(); }
  /// Hands `waveform` to the adapter whole (Port::play). Ends the run as
  /// write_data does.
  void play(const Waveform& waveform, std::int64_t unit_ns, std::span<std::uint8_t> samples);

  /// True when the adapter's device lives in simulated time
  /// (Port::lives_in_simulated_time).
  bool lives_in_simulated_time() const { return adapter_.lives_in_simulated_time(); }
  /// Lets `units` delay units pass in the device's simulated time
  /// (Port::pass_units). Ends the run as write_data does.
  void pass_units(std::int64_t units);
  /// Exchanges the adapter takes in one stream (Port::exchanges_in_flight),
  /// at least 1; 1 on an adapter that drives pins one by one.
  std::size_t exchanges_in_flight() const;
  /// Hands `waveforms` to the adapter as one stream (Port::play_stream).
  /// Ends the run as write_data does.
  void play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                   std::span<std::uint8_t> samples);
  /// Hands a line to whoever records the run (Port::note).
  void note(std::string_view text) { adapter_.note(text); }

  /// Tells the adapter the measured delay unit (Port::unit_measured).
  void unit_measured(std::int64_t unit_ns) { adapter_.unit_measured(unit_ns); }

 private:
  void ensure_open();

  Port& adapter_;
  FailureReport& failures_;
  bool opened_ = false;
};

}  // namespace lpt

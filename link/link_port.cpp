#include "link/link_port.h"

namespace lpt {

void LinkPort::ensure_open() {
  if (opened_) return;
  opened_ = true;
  if (Status failed = adapter_.open(); !failed.ok()) failures_.report(failed.error());
}

void LinkPort::write_data(std::uint8_t value) {
  ensure_open();
  if (Status failed = adapter_.write_data(value); !failed.ok()) failures_.report(failed.error());
}

std::uint8_t LinkPort::read_status() {
  ensure_open();
  Result<std::uint8_t> status = adapter_.read_status();
  if (!status.ok()) failures_.report(status.error());
  return status.value();
}

void LinkPort::play(const Waveform& waveform, std::int64_t unit_ns,
                    std::span<std::uint8_t> samples) {
  ensure_open();
  if (Status failed = adapter_.play(waveform, unit_ns, samples); !failed.ok())
    failures_.report(failed.error());
}

void LinkPort::pass_units(std::int64_t units) {
  ensure_open();
  if (Status failed = adapter_.pass_units(units); !failed.ok()) failures_.report(failed.error());
}

std::size_t LinkPort::exchanges_in_flight() const {
  if (!adapter_.plays_waveforms()) return 1;
  const std::size_t window = adapter_.exchanges_in_flight();
  return window < 1 ? 1 : window;
}

void LinkPort::play_stream(std::span<const Waveform> waveforms, std::int64_t unit_ns,
                           std::span<std::uint8_t> samples) {
  ensure_open();
  if (Status failed = adapter_.play_stream(waveforms, unit_ns, samples); !failed.ok()) {
    failures_.report(failed.error());
  }
}

}  // namespace lpt

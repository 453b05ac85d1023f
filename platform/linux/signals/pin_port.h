#pragma once
// The base of every adapter that drives the link's lines itself (ppdev,
// direct I/O, GPIO, FTDI): it keeps the rules that the end of a run and
// the signals rely on, so that an adapter cannot forget one. It owns the
// open state, the refusal of an access before the open, the recording of
// each written value in the HeldLines before the write, and a release that
// lowers the lines and is safe to call twice; the adapter gives only its
// raw operations.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/linux/signals/held_lines.h"
#include "platform/port.h"

namespace lpt {

class PinPort : public Port, protected HeldLines::Raw {
 public:
  /// Only make_pin_port makes one, so that every such port is released
  /// before its adapter's members go.
  class Key {
    Key() = default;
    template <class Adapter, class... Args>
    friend std::unique_ptr<Port> make_pin_port(Args&&... args);
  };

  explicit PinPort(Key) {}

  /// Takes the adapter (take()) and starts holding its lines; when that
  /// fails, gives back all take() took. A second open does nothing.
  Status open() final;
  /// Refused before the open and while the adapter is let go (a stop whose
  /// take_back() was refused); else the value is recorded, then written.
  Status write_data(std::uint8_t value) final;
  /// Refused as write_data is; else one raw read.
  Result<std::uint8_t> read_status() final;
  /// Every line low (lower_in_ordinary_code(), then the HeldLines), the
  /// adapter let go and put down. Safe twice, and without an open.
  Status release() final;

 protected:
  /// Opens and claims the adapter, ready for the raw operations; a refusal
  /// leaves nothing taken.
  virtual Status take() = 0;
  /// Gives back what take() took, once its lines are low and let go.
  virtual void put_down() noexcept = 0;
  /// One write of `value` to the data lines (already recorded).
  virtual Status write_pins(std::uint8_t value) = 0;
  /// One reading of the status lines.
  virtual Result<std::uint8_t> read_pins() = 0;
  /// At the release, before the HeldLines lower the lines: an adapter that
  /// lowers them better in ordinary code does so here (and records 0).
  virtual void lower_in_ordinary_code() {}
  /// "the port is not open": what an access before the open is told.
  virtual std::string not_open_text() const { return "the port is not open"; }
  /// What an access is told while the adapter could not be taken back
  /// after a stop.
  virtual PlatformError not_taken_again() const {
    return {ErrorCode::DeviceUnavailable,
            "taking " + describe() + " again after the run was stopped: refused"};
  }

  /// The refusal an access gets now (before the open, or let go), or none.
  Status refusal_of_access() const;
  bool is_open() const { return open_; }
  HeldLines& lines() { return lines_; }

 private:
  bool open_ = false;
  HeldLines lines_{*this};
};

/// A port of `Adapter` (derived from PinPort, taking a PinPort::Key first),
/// released before its members are destroyed.
template <class Adapter, class... Args>
std::unique_ptr<Port> make_pin_port(Args&&... args) {
  struct Released final : Adapter {
    explicit Released(Args&&... made_of)
        : Adapter(PinPort::Key(), std::forward<Args>(made_of)...) {}
    ~Released() override { (void)this->release(); }
  };
  return std::make_unique<Released>(std::forward<Args>(args)...);
}

}  // namespace lpt

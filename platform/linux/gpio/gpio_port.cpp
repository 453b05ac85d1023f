#include "platform/linux/gpio/gpio_port.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/linux/gpio/gpio_lookup.h"
#include "platform/linux/gpio/gpio_refusals.h"
#include "platform/linux/signals/pin_port.h"

namespace lpt {

namespace {

// The output request's lines: bit 0 OUT, bit 1 CLOCK, as in the data
// register, so a data value is the request's values as it is.
constexpr std::uint64_t kOutputs = pins::kDataOut | pins::kClock;
constexpr std::uint64_t kInput = 1;

/// The lines of a chip, held from open() to release(). The chip's
/// descriptor stays open for the run; around a stop (Ctrl+Z) the two line
/// requests are given back and made again, and another program may take a
/// line meanwhile.
class GpioPort : public PinPort {
 public:
  GpioPort(Key key, GpioOptions options, std::string description, std::unique_ptr<GpioCalls> calls)
      : PinPort(key),
        options_(std::move(options)),
        description_(std::move(description)),
        calls_(std::move(calls)) {}
  std::string describe() const override { return description_; }

 private:
  // PinPort: the chip found and its lines requested, one ioctl an access.
  Status take() override {
    Result<GpioChip> opened = open_gpio_chip(*calls_, options_.chip);
    if (!opened.ok()) return opened.error();
    GpioChip& chip = opened.value();
    Result<std::array<unsigned, 3>> offsets = find_gpio_lines(chip, options_);
    if (!offsets.ok()) {
      (void)calls_->close(chip.fd);
      return offsets.error();
    }
    prepare(chip, offsets.value());
    int out_fd = -1;
    int in_fd = -1;
    Status failed = request(chip, outputs_, GpioStep::RequestOutputs, outputs_what_, out_fd);
    if (failed.ok()) {
      failed = request(chip, input_, GpioStep::RequestInput, input_what_, in_fd);
      if (!failed.ok()) (void)calls_->close(out_fd);
    }
    if (!failed.ok()) {
      (void)calls_->close(chip.fd);
      return failed;
    }
    chip_fd_.store(chip.fd);
    out_fd_.store(out_fd);
    in_fd_.store(in_fd);
    return {};
  }
  void put_down() noexcept override {
    if (const int chip_fd = chip_fd_.exchange(-1); chip_fd >= 0) (void)calls_->close(chip_fd);
  }
  Status write_pins(std::uint8_t value) override {
    if (int e = calls_->set_values(out_fd_.load(std::memory_order_relaxed), value & kOutputs,
                                   kOutputs)) {
      return gpio_refusal(GpioStep::SetValues, e, GpioRefusalFacts(outputs_what_));
    }
    return {};
  }

  Result<std::uint8_t> read_pins() override {
    std::uint64_t bits = 0;
    if (int e = calls_->get_values(in_fd_.load(std::memory_order_relaxed), kInput, bits)) {
      return gpio_refusal(GpioStep::GetValues, e, GpioRefusalFacts(input_what_));
    }
    return (bits & kInput) != 0 ? pins::kDataIn : std::uint8_t{0};
  }

  void prepare(const GpioChip& chip, const std::array<unsigned, 3>& offsets) {
    const auto offset = [&](GpioRole role) { return offsets[static_cast<std::size_t>(role)]; };
    const auto low_bit = [&](GpioRole role, std::uint64_t bit) {
      return options_.line(role).active_low ? bit : 0;
    };
    outputs_.offsets = {offset(GpioRole::Out), offset(GpioRole::Clock)};
    outputs_.count = 2;
    outputs_.output = true;
    outputs_.active_low = low_bit(GpioRole::Out, 1) | low_bit(GpioRole::Clock, 2);
    outputs_.initial_values = 0;
    input_.offsets = {offset(GpioRole::In), 0};
    input_.count = 1;
    input_.active_low = low_bit(GpioRole::In, 1);
    input_.bias = options_.bias;
    outputs_what_ = "OUT and CLOCK (lines " + std::to_string(offset(GpioRole::Out)) + ", " +
                    std::to_string(offset(GpioRole::Clock)) + ") of " + chip.path;
    input_what_ = "IN (line " + std::to_string(offset(GpioRole::In)) + ") of " + chip.path;
  }

  Status request(const GpioChip& chip, const GpioLineRequest& lines, GpioStep step,
                 const std::string& what, int& line_fd) {
    const int e = calls_->request_lines(chip.fd, lines, line_fd);
    if (e == 0) return {};
    GpioRefusalFacts facts(what);
    if (e == EACCES || e == EPERM) {
      facts.chip_path = chip.path;
      facts.node = calls_->device_node(chip.path);
    }
    if (e == EBUSY) {
      facts.holders = gpio_line_holders(
          *calls_, chip, {lines.offsets.begin(), lines.offsets.begin() + lines.count});
    }
    return gpio_refusal(step, e, facts);
  }

  // HeldLines::Raw: an ioctl or a close on prepared descriptors,
  // async-signal-safe.
  bool drive(std::uint8_t value) noexcept override {
    const int fd = out_fd_.load();
    return fd >= 0 && calls_->set_values(fd, value & kOutputs, kOutputs) == 0;
  }
  bool let_go() noexcept override {
    for (std::atomic<int>* held : {&out_fd_, &in_fd_}) {
      if (const int fd = held->exchange(-1); fd >= 0) (void)calls_->close(fd);
    }
    return true;
  }
  bool take_back() noexcept override {
    const int chip_fd = chip_fd_.load();
    if (chip_fd < 0) return false;
    int out_fd = -1;
    int in_fd = -1;
    if (const int e = calls_->request_lines(chip_fd, outputs_, out_fd)) {
      take_back_errno_.store(e);
      return false;
    }
    if (const int e = calls_->request_lines(chip_fd, input_, in_fd)) {
      take_back_errno_.store(e);
      (void)calls_->close(out_fd);
      return false;
    }
    out_fd_.store(out_fd);
    in_fd_.store(in_fd);
    return true;
  }

  std::string not_open_text() const override { return "the lines are not open"; }

  /// Why the lines could not be had again after a stop, by the errno of
  /// the refused request.
  PlatformError not_taken_again() const override {
    const std::string what =
        "requesting the lines of " + description_ + " again after the run was stopped: ";
    const int e = take_back_errno_.load();
    if (e == ENODEV || e == ENXIO) {
      return PlatformError{
          ErrorCode::DeviceUnavailable,
          what + std::strerror(e) + " (the chip is gone: it was removed or unplugged meanwhile)"};
    }
    if (e != 0 && e != EBUSY) {
      return PlatformError{ErrorCode::DeviceIoError, what + std::strerror(e)};
    }
    return PlatformError{ErrorCode::DeviceUnavailable,
                         what + "refused (another program may have taken one of them meanwhile)"};
  }

  const GpioOptions options_;
  const std::string description_;
  const std::unique_ptr<GpioCalls> calls_;
  GpioLineRequest outputs_;
  GpioLineRequest input_;
  std::string outputs_what_;
  std::string input_what_;
  // Read by the signal-time clean-up, hence atomic (and lock-free).
  std::atomic<int> chip_fd_{-1};
  /// The errno of the request refused when the lines were taken back after
  /// a stop; 0 while none was.
  std::atomic<int> take_back_errno_{0};
  std::atomic<int> out_fd_{-1};
  std::atomic<int> in_fd_{-1};
  static_assert(std::atomic<int>::is_always_lock_free);
};

}  // namespace

std::unique_ptr<Port> make_gpio_port_on(const GpioOptions& options, const std::string& description,
                                        std::unique_ptr<GpioCalls> calls) {
  return make_pin_port<GpioPort>(options, description, std::move(calls));
}

std::unique_ptr<Port> make_gpio_port(const GpioOptions& options, const std::string& description) {
  return make_gpio_port_on(options, description, make_system_gpio_calls());
}

}  // namespace lpt

#include "probe_session.h"

#include <libftdi1/ftdi.h>

#include <cstdio>
#include <stdexcept>

namespace ftdi_probe {

namespace {

const char* type_name(ftdi_chip_type type) {
  switch (type) {
    case TYPE_AM: return "AM";
    case TYPE_BM: return "BM";
    case TYPE_2232C: return "2232C";
    case TYPE_R: return "R";
    case TYPE_2232H: return "2232H";
    case TYPE_4232H: return "4232H";
    case TYPE_232H: return "232H";
    case TYPE_230X: return "230X";
  }
  return "unknown";
}

}  // namespace

Session::Session(const SessionSettings& settings) {
  ftdi_ = ftdi_new();
  if (ftdi_ == nullptr) throw std::runtime_error("ftdi_new failed (libusb_init?)");
  if (ftdi_usb_open(ftdi_, settings.vendor, settings.product) < 0) fail("ftdi_usb_open");
  open_ = true;
  ftdi_->usb_write_timeout = settings.write_timeout_ms;
  if (ftdi_usb_reset(ftdi_) < 0) fail("ftdi_usb_reset");
  if (ftdi_set_latency_timer(ftdi_, settings.latency_ms) < 0) fail("ftdi_set_latency_timer");
  if (ftdi_set_bitmode(ftdi_, settings.outputs, BITMODE_SYNCBB) < 0)
    fail("ftdi_set_bitmode(BITMODE_SYNCBB)");
  // After the mode: libftdi multiplies a bit-bang rate by 4 only once it knows.
  if (ftdi_set_baudrate(ftdi_, settings.baud) < 0) fail("ftdi_set_baudrate");
  if (ftdi_tcioflush(ftdi_) < 0) fail("ftdi_tcioflush");
}

Session::~Session() {
  if (ftdi_ == nullptr) return;
  if (open_) {
    // Leaving: a failure is reported, the session ends regardless.
    if (ftdi_set_bitmode(ftdi_, 0, BITMODE_RESET) < 0) {
      std::fprintf(stderr, "ftdi_probe_client: leaving bit-bang mode: %s\n",
                   ftdi_get_error_string(ftdi_));
    }
    if (ftdi_usb_close(ftdi_) < 0) {
      std::fprintf(stderr, "ftdi_probe_client: closing the device: %s\n",
                   ftdi_get_error_string(ftdi_));
    }
  }
  ftdi_free(ftdi_);
}

void Session::fail(const std::string& what) const {
  throw std::runtime_error(what + ": " + ftdi_get_error_string(ftdi_));
}

std::string Session::chip_type() const { return type_name(ftdi_->type); }
int Session::max_packet_size() const { return static_cast<int>(ftdi_->max_packet_size); }
int Session::libftdi_baudrate() const { return ftdi_->baudrate; }

std::vector<std::uint8_t> Session::exchange(const std::vector<std::uint8_t>& bytes,
                                            ExchangeTiming& timing, int empty_read_limit) {
  const auto start = std::chrono::steady_clock::now();
  const int size = static_cast<int>(bytes.size());
  if (ftdi_write_data(ftdi_, bytes.data(), size) != size) fail("ftdi_write_data");
  std::vector<std::uint8_t> samples(bytes.size());
  int got = 0;
  int empty_in_a_row = 0;
  while (got < size) {
    const int read = ftdi_read_data(ftdi_, samples.data() + got, size - got);
    if (read < 0) fail("ftdi_read_data");
    ++timing.reads;
    if (read == 0) {
      ++timing.empty_reads;
      if (++empty_in_a_row >= empty_read_limit) {
        throw std::runtime_error("only " + std::to_string(got) + " of " + std::to_string(size) +
                                 " samples came back");
      }
      continue;
    }
    empty_in_a_row = 0;
    got += read;
  }
  timing.elapsed += std::chrono::steady_clock::now() - start;
  return samples;
}

}  // namespace ftdi_probe

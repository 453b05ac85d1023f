#pragma once
// A libftdi session in synchronous bit-bang mode, as the probe client uses
// it: open and configure the chip, then exchanges of one write of a whole
// waveform followed by reads until every sample is back.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ftdi_context;

namespace ftdi_probe {

struct SessionSettings {
  int vendor = 0x0403;
  int product = 0x6014;
  unsigned char latency_ms = 1;
  int baud = 100000;             ///< passed to ftdi_set_baudrate after the mode is set
  unsigned char outputs = 0x03;  ///< direction mask: OUT and CLOCK
  int write_timeout_ms = 5000;   ///< libftdi's default; a stalled write fails after it
};

/// One write and its reads.
struct ExchangeTiming {
  std::chrono::nanoseconds elapsed{0};
  int reads = 0;        ///< ftdi_read_data calls
  int empty_reads = 0;  ///< of those, the ones that returned no sample
};

/// Every member throws std::runtime_error with libftdi's error text.
class Session {
 public:
  explicit Session(const SessionSettings& settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// libftdi's chip type name ("232H") and the packet size it found.
  std::string chip_type() const;
  int max_packet_size() const;
  /// The baud rate field libftdi kept (4 x the one asked for, in bit-bang mode).
  int libftdi_baudrate() const;

  /// Writes `bytes` in one ftdi_write_data, then reads until as many
  /// samples are back (or `empty_read_limit` reads in a row bring none).
  std::vector<std::uint8_t> exchange(const std::vector<std::uint8_t>& bytes, ExchangeTiming& timing,
                                     int empty_read_limit = 2000);

 private:
  [[noreturn]] void fail(const std::string& what) const;
  ftdi_context* ftdi_ = nullptr;
  bool open_ = false;
};

}  // namespace ftdi_probe

// peer-device-check: holds the test chip's device model (peer_device.c,
// built here in user space) against lptsend's SimulatedDevice, so that the
// kernel module keeps to the same rules: both get the same writes and must
// present the same bit on the input line after every one of them, see a
// wire rule broken by the same ones (SimulatedDevice counts each rule, the
// chip each write), and end with the same pulses, link, exchanges and
// received bytes. Faults the chip has no parameter
// for (a missed pulse, a flipped bit, a stuck line) are not compared.
//
// The writes: the link's waveform (bytes of random data, lone pulses at
// random byte boundaries) and, for a quarter of the runs, random levels of
// both lines. Fixed seed. Prints one PASS or FAIL line; exit status 0 on
// PASS.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "device/simulated_device.h"
#include "peer_device.h"
#include "platform/port.h"

namespace {

constexpr int kRuns = 4000;
// The bring-up's first write (link/bring_up.cpp): data bit 3 only.
constexpr std::uint8_t kInitialData = 8;

class Pair {
 public:
  Pair(const lpt::SimOptions& options, std::vector<std::uint8_t>& buffer)
      : sim_(options, &received_) {
    const peer_options settings{options.phase, options.line == lpt::SimOptions::Line::Silent,
                                options.bad_reply_at.value_or(-1), options.silent_at.value_or(-1)};
    peer_reset(&peer_, &settings, buffer.data(), buffer.size());
  }

  /// Both get the data-register write `data`; false when the input after
  /// it differs, or the write broke a wire rule for only one of them.
  bool write(std::uint8_t data) {
    ++writes;
    const std::int64_t sim_breaches = sim_.breach_count();
    const s64 peer_breaches = peer_.breaches;
    sim_.write_data(data);
    peer_drive(&peer_, (data & lpt::pins::kDataOut) != 0, (data & lpt::pins::kClock) != 0);
    const bool sim_in = (sim_.read_status() & lpt::pins::kDataIn) != 0;
    const bool sim_breached = sim_.breach_count() != sim_breaches;
    return sim_in == peer_in(&peer_) && sim_breached == (peer_.breaches != peer_breaches);
  }

  /// "" when the end states agree, else what differs.
  std::string difference() const {
    std::string text;
    auto compare = [&text](const char* what, long long sim, long long peer) {
      if (sim != peer)
        text += std::string(" ") + what + " " + std::to_string(sim) + "/" + std::to_string(peer);
    };
    compare("pulses", sim_.pulses(), peer_.pulses);
    compare("linked", sim_.linked(), peer_.linked);
    compare("linked_at_pulse", sim_.linked_at_pulse().value_or(0), peer_.linked_at_pulse);
    compare("exchanges", sim_.exchanges_since_link(), peer_.exchanges_since_link);
    compare("received", static_cast<long long>(received_.bytes.size()),
            static_cast<long long>(peer_.received_count));
    if (text.empty() &&
        !std::equal(received_.bytes.begin(), received_.bytes.end(), peer_.received)) {
      text = " received bytes";
    }
    return text;
  }

  long writes = 0;

 private:
  lpt::ReceivedBytes received_;
  lpt::SimulatedDevice sim_;
  peer_device peer_{};
};

lpt::SimOptions random_options(std::mt19937& rng) {
  lpt::SimOptions options;
  options.phase = static_cast<int>(rng() % 8);
  if (rng() % 4 == 0) options.line = lpt::SimOptions::Line::Silent;
  if (rng() % 2 == 0) options.bad_reply_at = rng() % 20;
  if (rng() % 3 == 0) options.silent_at = rng() % 20;
  return options;
}

/// One run; "" when the two agree throughout, else where they part.
std::string run(std::mt19937& rng, std::vector<std::uint8_t>& buffer, long& writes) {
  Pair pair(random_options(rng), buffer);
  const bool random_levels = rng() % 4 == 0;
  const int length = 100 + static_cast<int>(rng() % 400);
  std::string parted;
  auto write = [&](std::uint8_t data) {
    if (parted.empty() && !pair.write(data)) {
      parted = " input or wire-rule breach differs at write " + std::to_string(pair.writes);
    }
  };
  write(kInitialData);
  // Data bit 3 has no line on the chip: cleared before the clock first moves.
  if (random_levels) write(0);
  for (int i = 0; i < length && parted.empty(); ++i) {
    if (random_levels) {
      write(static_cast<std::uint8_t>(rng() & 3));
      continue;
    }
    if (rng() % 8 == 0) {
      write(0);
      write(2);
      write(0);
    }
    const auto byte = static_cast<std::uint8_t>(rng());
    for (int k = 7; k >= 0; --k) {
      const auto bit = static_cast<std::uint8_t>((byte >> k) & 1);
      write(bit);
      write(bit | 2);
      write(bit);
    }
  }
  writes += pair.writes;
  return parted.empty() ? pair.difference() : parted;
}

}  // namespace

int main() {
  std::mt19937 rng(20240611);
  std::vector<std::uint8_t> buffer(1 << 16);
  long writes = 0;
  for (int i = 0; i < kRuns; ++i) {
    const std::string difference = run(rng, buffer, writes);
    if (!difference.empty()) {
      std::printf("FAIL the test chip's device model keeps SimulatedDevice's rules: run %d:%s\n", i,
                  difference.c_str());
      return 1;
    }
  }
  std::printf(
      "PASS the test chip's device model keeps SimulatedDevice's rules: %d runs, %ld writes\n",
      kRuns, writes);
  return 0;
}

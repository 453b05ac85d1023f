#include "program/probe_loopback.h"

#include <algorithm>
#include <array>

#include "platform/port.h"
#include "platform/waveform.h"

namespace lpt {

namespace {

/// The shortest unit an adapter can play: one tick a step, so that a sample
/// one byte off shows as one step off.
constexpr std::int64_t kOneTickUnitNs = 1;

std::string bits_text(const std::vector<bool>& bits) {
  std::string text;
  for (bool bit : bits) text += bit ? '1' : '0';
  return text;
}

/// True when read[i] == sent[i + shift] wherever both exist.
bool shifted(const std::vector<bool>& sent, const std::vector<bool>& read, int shift) {
  bool any = false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const long j = static_cast<long>(i) + shift;
    if (j < 0 || j >= static_cast<long>(sent.size())) continue;
    if (read[i] != sent[static_cast<std::size_t>(j)]) return false;
    any = true;
  }
  return any;
}

}  // namespace

std::vector<std::string> loopback_rows(const std::vector<bool>& read) {
  const std::vector<bool> sent(std::begin(kLoopbackPattern), std::end(kLoopbackPattern));
  std::vector<bool> inverse(sent.size());
  std::transform(sent.begin(), sent.end(), inverse.begin(), [](bool bit) { return !bit; });
  std::string verdict;
  if (read == sent) {
    verdict = "  lined up: each sample holds the step the adapter takes it for";
  } else if (std::all_of(read.begin(), read.end(), [&](bool bit) { return bit == read.front(); })) {
    verdict = std::string("  IN stayed ") + (read.front() ? "high" : "low") +
              ": OUT is not wired to IN (wire them for this check)";
  } else if (read == inverse) {
    verdict = "  inverted: one of out= and in= has a ~ that the other lacks";
  } else if (shifted(sent, read, 1)) {
    verdict = "  one step ahead: each sample holds the next step (sampled after its byte)";
  } else if (shifted(sent, read, -1)) {
    verdict = "  one step behind: each sample holds the step before it";
  } else {
    verdict = "  IN does not follow OUT: check the wire from OUT to IN";
  }
  return {"Loopback (OUT wired to IN): sent " + bits_text(sent) + ", IN read " + bits_text(read),
          verdict};
}

std::vector<std::string> run_loopback_check(LinkPort& port, std::uint8_t data) {
  const auto clock = static_cast<std::uint8_t>(data & pins::kClock);
  Waveform pattern;
  for (bool high : kLoopbackPattern) {
    pattern.add(static_cast<std::uint8_t>(clock | (high ? pins::kDataOut : 0)), 1, true);
  }
  std::array<std::uint8_t, kLoopbackSteps> samples{};
  port.play(pattern, kOneTickUnitNs, samples);
  port.write_data(data);
  std::vector<bool> read;
  read.reserve(samples.size());
  for (std::uint8_t status : samples) read.push_back((status & pins::kDataIn) != 0);
  return loopback_rows(read);
}

}  // namespace lpt

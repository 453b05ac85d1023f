// Fuzzes the key decoder with terminal input bytes and pauses.
//
// Input: the first byte is a pause pattern, the rest is what the terminal
// sends. After input byte i the bytes pause (escape_timed_out) when bit
// i % 8 of the pattern is set; the input always ends with a pause.
//
// Checked for every input:
// - every key is one ordinary byte or code 0 and a scan code the decoder
//   knows; a sequence gives at most one key per ESC in the input;
// - the bytes that can belong to no sequence (control bytes other than ESC,
//   DEL, bytes of 0x80 and more) all come out as their own keys, in order,
//   wherever they fall (a broken sequence gives them back);
// - ordinary keys never hold a byte the input did not send at that point;
// - after the final pause nothing waits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/console/key_decoder.h"

namespace {

constexpr std::uint8_t kEsc = 0x1b;

bool never_in_a_sequence(std::uint8_t byte) {
  return (byte < 0x20 && byte != kEsc) || byte >= 0x7f;
}

bool known_scan_code(std::uint8_t code) {
  switch (static_cast<lpt::ScanCode>(code)) {
    case lpt::ScanCode::Unknown:
    case lpt::ScanCode::ShiftTab:
    case lpt::ScanCode::F1:
    case lpt::ScanCode::F2:
    case lpt::ScanCode::F3:
    case lpt::ScanCode::F4:
    case lpt::ScanCode::F5:
    case lpt::ScanCode::F6:
    case lpt::ScanCode::F7:
    case lpt::ScanCode::F8:
    case lpt::ScanCode::F9:
    case lpt::ScanCode::F10:
    case lpt::ScanCode::F11:
    case lpt::ScanCode::F12:
    case lpt::ScanCode::Home:
    case lpt::ScanCode::Up:
    case lpt::ScanCode::PageUp:
    case lpt::ScanCode::Left:
    case lpt::ScanCode::Right:
    case lpt::ScanCode::End:
    case lpt::ScanCode::Down:
    case lpt::ScanCode::PageDown:
    case lpt::ScanCode::Insert:
    case lpt::ScanCode::Delete: return true;
  }
  // Alt and a letter, a digit, '-' or '='.
  for (int byte = 0x20; byte < 0x7f; ++byte) {
    if (static_cast<std::uint8_t>(lpt::alt_key_scan(static_cast<std::uint8_t>(byte))) == code) {
      return true;
    }
  }
  return false;
}

struct Tally {
  std::string loose_bytes;  // the input's bytes that belong to no sequence
  std::string loose_keys;   // the keys that hold such a byte
  std::size_t esc_bytes = 0;
  std::size_t esc_keys_and_sequences = 0;
  std::size_t ordinary_keys = 0;
  std::size_t bytes_fed = 0;
  std::string fed;              // every input byte so far
  std::size_t next_unused = 0;  // where the next ordinary key is looked for
};

void take_keys(lpt::KeyDecoder& decoder, Tally& tally) {
  while (decoder.has_key()) {
    const std::string key = decoder.take_key();
    if (key.size() == 2) {
      FUZZ_REQUIRE(key[0] == '\0' && known_scan_code(static_cast<std::uint8_t>(key[1])));
      ++tally.esc_keys_and_sequences;
      continue;
    }
    FUZZ_REQUIRE(key.size() == 1);
    const auto byte = static_cast<std::uint8_t>(key[0]);
    if (byte == kEsc) {
      ++tally.esc_keys_and_sequences;
    } else {
      ++tally.ordinary_keys;
      if (never_in_a_sequence(byte)) tally.loose_keys += key[0];
      // The ordinary keys are a subsequence of the input.
      const std::size_t at = tally.fed.find(key[0], tally.next_unused);
      FUZZ_REQUIRE(at != std::string::npos);
      tally.next_unused = at + 1;
    }
    // No key comes before the bytes that make it.
    FUZZ_REQUIRE(tally.ordinary_keys + tally.esc_keys_and_sequences <= tally.bytes_fed);
    FUZZ_REQUIRE(tally.esc_keys_and_sequences <= tally.esc_bytes);
  }
  FUZZ_REQUIRE(!decoder.has_key());
  FUZZ_REQUIRE(decoder.take_key().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pauses = data[0];
  lpt::KeyDecoder decoder;
  Tally tally;
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t byte = data[i];
    ++tally.bytes_fed;
    tally.fed += static_cast<char>(byte);
    if (byte == kEsc) ++tally.esc_bytes;
    if (never_in_a_sequence(byte)) tally.loose_bytes += static_cast<char>(byte);
    decoder.feed(byte);
    if (pauses & (1u << ((i - 1) % 8))) {
      decoder.escape_timed_out();
      FUZZ_REQUIRE(!decoder.awaiting_more());
    }
    take_keys(decoder, tally);
  }
  decoder.escape_timed_out();
  FUZZ_REQUIRE(!decoder.awaiting_more());
  take_keys(decoder, tally);
  FUZZ_REQUIRE(tally.loose_keys == tally.loose_bytes);
  return 0;
}

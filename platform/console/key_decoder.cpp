#include "platform/console/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace lpt {

namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr int kParameterCap = 10000;

bool is_parameter_byte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3f; }
bool is_intermediate_byte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2f; }
bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

/// The key of a sequence that ends in a letter (CSI or SS3).
ScanCode letter_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a': return ScanCode::Up;
    case 'B':
    case 'b': return ScanCode::Down;
    case 'C':
    case 'c': return ScanCode::Right;
    case 'D':
    case 'd': return ScanCode::Left;
    case 'H': return ScanCode::Home;
    case 'F': return ScanCode::End;
    case 'P': return ScanCode::F1;
    case 'Q': return ScanCode::F2;
    case 'R': return ScanCode::F3;
    case 'S': return ScanCode::F4;
    case 'Z': return ScanCode::ShiftTab;
    default: return ScanCode::Unknown;
  }
}

/// The key of a VT220-style sequence ESC [ n ~.
ScanCode numbered_key(int number) {
  switch (number) {
    case 1:
    case 7: return ScanCode::Home;
    case 2: return ScanCode::Insert;
    case 3: return ScanCode::Delete;
    case 4:
    case 8: return ScanCode::End;
    case 5: return ScanCode::PageUp;
    case 6: return ScanCode::PageDown;
    case 11: return ScanCode::F1;
    case 12: return ScanCode::F2;
    case 13: return ScanCode::F3;
    case 14: return ScanCode::F4;
    case 15: return ScanCode::F5;
    case 17: return ScanCode::F6;
    case 18: return ScanCode::F7;
    case 19: return ScanCode::F8;
    case 20: return ScanCode::F9;
    case 21: return ScanCode::F10;
    case 23: return ScanCode::F11;
    case 24: return ScanCode::F12;
    default: return ScanCode::Unknown;
  }
}

/// rxvt ends the numbered sequences with ^ (Ctrl), $ (Shift) or @ (both).
bool is_numbered_final(std::uint8_t byte) {
  return byte == '~' || byte == '^' || byte == '$' || byte == '@';
}

}  // namespace

ScanCode alt_key_scan(std::uint8_t key) {
  // The keyboard's rows, as the PC numbers their keys.
  static constexpr std::string_view kTopRow = "qwertyuiop";    // 16 to 25
  static constexpr std::string_view kMiddleRow = "asdfghjkl";  // 30 to 38
  static constexpr std::string_view kBottomRow = "zxcvbnm";    // 44 to 50
  static constexpr std::string_view kDigits = "1234567890-=";  // 120 to 131
  const char lower =
      key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : static_cast<char>(key);
  const auto in_row = [lower](std::string_view row, int first) -> ScanCode {
    const std::size_t at = row.find(lower);
    return at == std::string_view::npos ? ScanCode::Unknown
                                        : static_cast<ScanCode>(first + static_cast<int>(at));
  };
  for (const auto& [row, first] : {std::pair{kTopRow, 16}, std::pair{kMiddleRow, 30},
                                   std::pair{kBottomRow, 44}, std::pair{kDigits, 120}}) {
    if (const ScanCode scan = in_row(row, first); scan != ScanCode::Unknown) return scan;
  }
  return ScanCode::Unknown;
}

std::string extended_key(ScanCode scan) {
  return std::string{'\0', static_cast<char>(static_cast<std::uint8_t>(scan))};
}

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      if (byte == kEsc) {
        state_ = State::Escape;
      } else {
        keys_.emplace_back(1, static_cast<char>(byte));
      }
      return;
    case State::Escape:
      if (byte == '[') {
        start_sequence(State::Csi);
      } else if (byte == 'O') {
        start_sequence(State::Ss3);
      } else if (byte >= 0x20 && byte < 0x7f) {
        finish(alt_key_scan(byte));
      } else {
        keys_.emplace_back(1, static_cast<char>(kEsc));
        state_ = State::Ground;
        feed(byte);
      }
      return;
    case State::Csi: feed_csi(byte); return;
    case State::LinuxFunction:
      if (!is_final_byte(byte)) {
        finish(ScanCode::Unknown);
        feed(byte);
      } else if (byte >= 'A' && byte <= 'E') {
        finish(static_cast<ScanCode>(static_cast<int>(ScanCode::F1) + (byte - 'A')));
      } else {
        finish(ScanCode::Unknown);
      }
      return;
    case State::Ss3: feed_ss3(byte); return;
  }
}

void KeyDecoder::start_sequence(State state) {
  state_ = state;
  first_parameter_ = -1;
  first_parameter_done_ = false;
  unusual_ = false;
  any_byte_after_introducer_ = false;
}

void KeyDecoder::feed_csi(std::uint8_t byte) {
  const bool first_byte = !any_byte_after_introducer_;
  any_byte_after_introducer_ = true;
  if (first_byte && byte == '[') {
    state_ = State::LinuxFunction;
  } else if (byte >= '0' && byte <= '9') {
    if (!first_parameter_done_) {
      first_parameter_ = std::min(std::max(first_parameter_, 0) * 10 + (byte - '0'), kParameterCap);
    }
  } else if (byte == ';' || byte == ':') {
    first_parameter_done_ = true;
  } else if (is_parameter_byte(byte)) {  // NOLINT(bugprone-branch-clone): '$' comes between
    unusual_ = true;                     // a private marker: < = > ?
  } else if (byte == '$' && first_parameter_ >= 0) {
    finish(unusual_ ? ScanCode::Unknown : numbered_key(first_parameter_));
  } else if (is_intermediate_byte(byte)) {
    unusual_ = true;
  } else if (is_final_byte(byte)) {
    ScanCode scan = is_numbered_final(byte) ? numbered_key(first_parameter_) : letter_key(byte);
    finish(unusual_ ? ScanCode::Unknown : scan);
  } else {
    finish(ScanCode::Unknown);
    feed(byte);
  }
}

void KeyDecoder::feed_ss3(std::uint8_t byte) {
  if (is_parameter_byte(byte)) return;  // e.g. the modifier in ESC O 5 P
  if (is_final_byte(byte)) {
    finish(letter_key(byte));
    return;
  }
  finish(ScanCode::Unknown);
  feed(byte);
}

void KeyDecoder::finish(ScanCode scan) {
  keys_.push_back(extended_key(scan));
  state_ = State::Ground;
}

void KeyDecoder::escape_timed_out() {
  switch (state_) {
    case State::Ground: return;
    case State::Escape:
      keys_.emplace_back(1, static_cast<char>(kEsc));
      state_ = State::Ground;
      return;
    case State::Csi:
    case State::LinuxFunction:
    case State::Ss3: finish(ScanCode::Unknown); return;
  }
}

std::string KeyDecoder::take_key() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace lpt

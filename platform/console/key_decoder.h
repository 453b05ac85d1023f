#pragma once
// Turns the bytes a terminal (or a redirected input) sends into keys.
//
// An ordinary byte is a one-character key of its code. The escape sequences
// that terminals send for the cursor and function keys become two-character
// extended keys: code 0, then the PC scan code of the key. The decoder does
// no I/O and keeps no clock: whoever feeds it tells it when the bytes paused
// for longer than the ESC timeout, which is what makes an ESC stand alone.

#include <cstdint>
#include <deque>
#include <string>

namespace lpt {

/// PC scan codes of the extended keys that the decoder recognizes.
enum class ScanCode : std::uint8_t {
  Unknown = 0,  // any other complete or cut-short escape sequence
  ShiftTab = 15,
  F1 = 59,
  F2 = 60,
  F3 = 61,
  F4 = 62,
  F5 = 63,
  F6 = 64,
  F7 = 65,
  F8 = 66,
  F9 = 67,
  F10 = 68,
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Insert = 82,
  Delete = 83,
  F11 = 133,
  F12 = 134,
};

/// The two-character text of an extended key: code 0, then `scan`.
std::string extended_key(ScanCode scan);

/// The PC scan code of Alt and `key`, for a letter (either case: Alt+X is
/// 45), a digit (Alt+1 is 120, Alt+0 is 129), '-' (130) or '=' (131);
/// ScanCode::Unknown for any other byte.
ScanCode alt_key_scan(std::uint8_t key);

/// Decodes a byte stream into keys, in the order the bytes came.
///
/// Recognized (any numeric parameters after the first, such as the modifier
/// in ESC [ 1 ; 5 A, are ignored, so Ctrl+Up is Up):
///   CSI  ESC [ A/B/C/D (arrows), H/F (Home/End), P/Q/R/S (F1-F4), Z
///        (Shift+Tab), a/b/c/d (rxvt's shifted arrows);
///        ESC [ n ~ with n = 1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn,
///        11-15 F1-F5, 17-21 F6-F10, 23 F11, 24 F12 (also with rxvt's
///        finals ^, $ and @ instead of ~);
///   SS3  ESC O followed by the same letters as CSI (digits before the letter
///        allowed);
///   the linux console's ESC [ [ A..E for F1-F5.
/// Every other sequence (a private marker such as ESC [ ?, an intermediate
/// byte, an unknown final or number) is consumed whole and gives the one
/// extended key ScanCode::Unknown. A sequence broken by a byte that cannot
/// belong to it (a control byte, a byte of 0x80 or more) ends there as
/// Unknown and that byte is decoded afresh. None of a sequence's bytes is
/// ever delivered as an ESC or ordinary key.
///
/// ESC followed, before the pause, by a printable byte other than '[' or 'O'
/// is what a terminal sends for Alt and that key: one extended key of its
/// own (alt_key_scan), never the ESC key. ESC followed by any other byte (a
/// control byte, DEL, ESC, a byte of 0x80 or more) gives the ESC key, then
/// that byte decoded afresh (so ESC ESC is two ESC keys once the pause
/// comes).
/// The 8-bit CSI (0x9B) is not recognized: in a UTF-8 stream it is part of a
/// character. Mouse reports are not decoded (the program never asks for them).
class KeyDecoder {
 public:
  /// Takes the next input byte.
  void feed(std::uint8_t byte);
  /// The input paused for longer than the ESC timeout, or ended: a lone ESC
  /// becomes the ESC key, a sequence cut short becomes ScanCode::Unknown.
  /// Does nothing when no sequence is open.
  void escape_timed_out();

  /// True while an ESC or the start of a sequence waits for more bytes; the
  /// caller should then wait at most the ESC timeout and call
  /// escape_timed_out() if nothing came.
  bool awaiting_more() const { return state_ != State::Ground; }
  /// True when a decoded key waits to be taken.
  bool has_key() const { return !keys_.empty(); }
  /// Takes the oldest decoded key; "" when none waits.
  std::string take_key();

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3 };

  void start_sequence(State state);
  void feed_csi(std::uint8_t byte);
  void feed_ss3(std::uint8_t byte);
  /// Ends the open sequence with `scan` and returns to Ground.
  void finish(ScanCode scan);

  State state_ = State::Ground;
  /// First numeric parameter of the open sequence, capped; -1 when none.
  int first_parameter_ = -1;
  bool first_parameter_done_ = false;
  /// The sequence holds a private marker or an intermediate byte.
  bool unusual_ = false;
  bool any_byte_after_introducer_ = false;
  std::deque<std::string> keys_;
};

}  // namespace lpt

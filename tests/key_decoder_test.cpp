#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace lpt {
namespace {

using Keys = std::vector<std::string>;

std::string key(ScanCode scan) { return extended_key(scan); }
const std::string kUnknown = extended_key(ScanCode::Unknown);

/// Feeds `bytes`, then reports the keys decoded before and after a pause
/// longer than the ESC timeout.
struct Decoded {
  Keys before_pause;
  Keys after_pause;
};

Decoded decode(const std::string& bytes) {
  KeyDecoder decoder;
  Decoded result;
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte));
  while (decoder.has_key()) result.before_pause.push_back(decoder.take_key());
  decoder.escape_timed_out();
  while (decoder.has_key()) result.after_pause.push_back(decoder.take_key());
  EXPECT_FALSE(decoder.awaiting_more());
  return result;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys before_pause;
  Keys after_pause;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesBytesIntoKeys) {
  const Case& c = GetParam();
  Decoded decoded = decode(c.bytes);
  EXPECT_EQ(decoded.before_pause, c.before_pause);
  EXPECT_EQ(decoded.after_pause, c.after_pause);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        // Ordinary bytes, the ESC key and its pause.
        Case{"ordinary_bytes", "a\r\x03\x7f", {"a", "\r", "\x03", "\x7f"}, {}},
        Case{"nul_byte", std::string(1, '\0'), {std::string(1, '\0')}, {}},
        Case{"high_byte", "\xfe", {"\xfe"}, {}},
        Case{"lone_esc_waits_for_pause", "\x1b", {}, {kEscKey}},
        Case{"esc_esc", "\x1b\x1b", {kEscKey}, {kEscKey}},
        // Alt and a key: the ESC prefix makes a key of its own, never ESC.
        Case{"alt_x", "\x1bx", {std::string("\0\x2d", 2)}, {}},
        Case{"alt_shift_x", "\x1bX", {std::string("\0\x2d", 2)}, {}},
        Case{"alt_q_and_alt_m",
             "\x1bq\x1bm",
             {std::string("\0\x10", 2), std::string("\0\x32", 2)},
             {}},
        Case{"alt_digits",
             "\x1b"
             "1\x1b"
             "0\x1b=",
             {std::string("\0\x78", 2), std::string("\0\x81", 2), std::string("\0\x83", 2)},
             {}},
        Case{"alt_punctuation", "\x1b!", {extended_key(ScanCode::Unknown)}, {}},
        Case{"esc_then_cr", "\x1b\r", {kEscKey, "\r"}, {}},
        Case{"esc_then_high_byte", "\x1b\xc3", {kEscKey, "\xc3"}, {}},
        Case{"keys_around_alt",
             "a\x1b"
             "b",
             {"a", std::string("\0\x30", 2)},
             {}},
        // CSI cursor and editing keys.
        Case{"csi_up", "\x1b[A", {key(ScanCode::Up)}, {}},
        Case{"csi_down", "\x1b[B", {key(ScanCode::Down)}, {}},
        Case{"csi_right", "\x1b[C", {key(ScanCode::Right)}, {}},
        Case{"csi_left", "\x1b[D", {key(ScanCode::Left)}, {}},
        Case{"csi_home", "\x1b[H", {key(ScanCode::Home)}, {}},
        Case{"csi_end", "\x1b[F", {key(ScanCode::End)}, {}},
        Case{"csi_ctrl_up", "\x1b[1;5A", {key(ScanCode::Up)}, {}},
        Case{"csi_shift_tab", "\x1b[Z", {key(ScanCode::ShiftTab)}, {}},
        Case{"rxvt_shift_left", "\x1b[d", {key(ScanCode::Left)}, {}},
        Case{"vt_home_1", "\x1b[1~", {key(ScanCode::Home)}, {}},
        Case{"vt_insert", "\x1b[2~", {key(ScanCode::Insert)}, {}},
        Case{"vt_delete", "\x1b[3~", {key(ScanCode::Delete)}, {}},
        Case{"vt_end_4", "\x1b[4~", {key(ScanCode::End)}, {}},
        Case{"vt_page_up", "\x1b[5~", {key(ScanCode::PageUp)}, {}},
        Case{"vt_page_down", "\x1b[6~", {key(ScanCode::PageDown)}, {}},
        Case{"rxvt_home_7", "\x1b[7~", {key(ScanCode::Home)}, {}},
        Case{"rxvt_end_8", "\x1b[8~", {key(ScanCode::End)}, {}},
        Case{"vt_ctrl_delete", "\x1b[3;5~", {key(ScanCode::Delete)}, {}},
        Case{"rxvt_shift_insert", "\x1b[2$", {key(ScanCode::Insert)}, {}},
        Case{"rxvt_ctrl_page_up", "\x1b[5^", {key(ScanCode::PageUp)}, {}},
        // Function keys in each form.
        Case{"ss3_f1", "\x1bOP", {key(ScanCode::F1)}, {}},
        Case{"ss3_f4", "\x1bOS", {key(ScanCode::F4)}, {}},
        Case{"ss3_up", "\x1bOA", {key(ScanCode::Up)}, {}},
        Case{"ss3_home", "\x1bOH", {key(ScanCode::Home)}, {}},
        Case{"ss3_shift_f2_old_xterm", "\x1bO2Q", {key(ScanCode::F2)}, {}},
        Case{"csi_shift_f3", "\x1b[1;2R", {key(ScanCode::F3)}, {}},
        Case{"vt_f1", "\x1b[11~", {key(ScanCode::F1)}, {}},
        Case{"vt_f5", "\x1b[15~", {key(ScanCode::F5)}, {}},
        Case{"vt_f6", "\x1b[17~", {key(ScanCode::F6)}, {}},
        Case{"vt_f10", "\x1b[21~", {key(ScanCode::F10)}, {}},
        Case{"vt_f11", "\x1b[23~", {key(ScanCode::F11)}, {}},
        Case{"vt_f12", "\x1b[24~", {key(ScanCode::F12)}, {}},
        Case{"vt_ctrl_f12", "\x1b[24;5~", {key(ScanCode::F12)}, {}},
        Case{"linux_f1", "\x1b[[A", {key(ScanCode::F1)}, {}},
        Case{"linux_f5", "\x1b[[E", {key(ScanCode::F5)}, {}},
        // Other sequences are one unknown key, never an ESC.
        Case{"vt_f13", "\x1b[25~", {kUnknown}, {}}, Case{"vt_no_number", "\x1b[~", {kUnknown}, {}},
        Case{"csi_unknown_final", "\x1b[G", {kUnknown}, {}},
        Case{"csi_private_marker", "\x1b[?1;2c", {kUnknown}, {}},
        Case{"sgr_mouse_report", "\x1b[<0;10;5M", {kUnknown}, {}},
        Case{"csi_intermediate", "\x1b[1 q", {kUnknown}, {}},
        Case{"bracketed_paste", "\x1b[200~hi\x1b[201~", {kUnknown, "h", "i", kUnknown}, {}},
        Case{"huge_parameter", "\x1b[99999999999~", {kUnknown}, {}},
        Case{"ss3_unknown", "\x1bOx", {kUnknown}, {}},
        Case{"linux_unknown", "\x1b[[Z", {kUnknown}, {}},
        // Sequences cut short: by the pause, or by a byte that cannot belong.
        Case{"csi_cut_by_pause", "\x1b[", {}, {kUnknown}},
        Case{"csi_number_cut_by_pause", "\x1b[1;5", {}, {kUnknown}},
        Case{"ss3_cut_by_pause", "\x1bO", {}, {kUnknown}},
        Case{"linux_cut_by_pause", "\x1b[[", {}, {kUnknown}},
        Case{"csi_broken_by_esc", "\x1b[1\x1b[B", {kUnknown, key(ScanCode::Down)}, {}},
        Case{"csi_broken_by_control", "\x1b[\r", {kUnknown, "\r"}, {}},
        Case{"ss3_broken_by_esc", "\x1bO\x1b", {kUnknown}, {kEscKey}},
        Case{"linux_broken_by_control", "\x1b[[\t", {kUnknown, "\t"}, {}},
        // Several keys in one burst keep their order.
        Case{"burst",
             "x\x1b[A\x1bOPy\x1b[6~\x1b",
             {"x", key(ScanCode::Up), key(ScanCode::F1), "y", key(ScanCode::PageDown)},
             {kEscKey}}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(KeyDecoder, ExtendedKeysAreCodeZeroThenScanCode) {
  EXPECT_EQ(extended_key(ScanCode::Up), std::string("\0\x48", 2));
  EXPECT_EQ(extended_key(ScanCode::F12), std::string("\0\x86", 2));
  EXPECT_EQ(extended_key(ScanCode::Unknown), std::string(2, '\0'));
}

TEST(KeyDecoder, SequenceSplitAcrossFeedsIsOneKey) {
  KeyDecoder decoder;
  for (char byte : std::string("\x1b[1")) decoder.feed(static_cast<std::uint8_t>(byte));
  EXPECT_TRUE(decoder.awaiting_more());
  EXPECT_FALSE(decoder.has_key());
  for (char byte : std::string("5~")) decoder.feed(static_cast<std::uint8_t>(byte));
  EXPECT_FALSE(decoder.awaiting_more());
  EXPECT_EQ(decoder.take_key(), extended_key(ScanCode::F5));
  EXPECT_EQ(decoder.take_key(), "");
}

TEST(KeyDecoder, PauseWithNothingOpenChangesNothing) {
  KeyDecoder decoder;
  decoder.escape_timed_out();
  EXPECT_FALSE(decoder.has_key());
  decoder.feed('q');
  decoder.escape_timed_out();
  EXPECT_EQ(decoder.take_key(), "q");
  EXPECT_FALSE(decoder.has_key());
}

}  // namespace
}  // namespace lpt

#pragma once
// The text of the signal trace (see trace_port.h): the Value Change Dump
// header, and the records of the link's accesses. The records are built
// into a caller's buffer without allocating, so that the last resort of a
// signal can build one too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lpt {

/// Room enough for the records of one access: a time step, the single
/// lines that change and the byte.
inline constexpr std::size_t kLongestVcdRecord = 96;
/// The width of the header's delay-unit text, blank-padded, so that it can
/// be written over once the unit is known.
inline constexpr std::size_t kVcdUnitSlotWidth = 64;

/// `text` as a comment of the header may hold it: control bytes, '$' and
/// '\' written as \xNN, so that no newline or $end in a setting or a path
/// ends the comment early.
std::string vcd_comment_text(std::string_view text);

/// The header: date, version, the port `port_description` and the delay
/// unit's slot holding `unit_text`, the variables, their initial unknown
/// values. `unit_slot` is set to where the slot starts in it.
std::string vcd_header(std::string_view port_description, std::string_view unit_text,
                       std::size_t& unit_slot);

/// A comment record, "$comment TEXT $end" on a line of its own: `text` cut
/// to 200 bytes, every byte that could end the comment or the line (a
/// control byte, '$', anything past ASCII) shown as '?'.
std::string vcd_comment(std::string_view text);

/// `text` cut or blank-padded to kVcdUnitSlotWidth.
std::string vcd_unit_slot(std::string_view text);

/// Each writes its records into `out` (kLongestVcdRecord bytes at least)
/// and returns their length. Async-signal-safe.
///   vcd_time_step: "#TIME".
///   vcd_data: the single lines among `changed` (bits of the data byte),
///     then the data byte `value`.
///   vcd_status: data in (status bit 5), then the status byte.
///   vcd_lines_low: a time step at `time`, then every data line of `data`
///     going low, and the byte 0.
std::size_t vcd_time_step(char* out, std::int64_t time);
std::size_t vcd_data(char* out, std::uint8_t value, std::uint8_t changed);
std::size_t vcd_status(char* out, std::uint8_t status);
std::size_t vcd_lines_low(char* out, std::int64_t time, std::uint8_t data);

}  // namespace lpt

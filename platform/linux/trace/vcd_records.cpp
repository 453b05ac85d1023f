#include "platform/linux/trace/vcd_records.h"

#include <charconv>
#include <ctime>

#include "platform/port.h"

namespace lpt {

namespace {

// One-character identifiers of the dump's variables.
constexpr char kDataOutId = '!';
constexpr char kClockId = '"';
constexpr char kDataId = '#';
constexpr char kDataInId = '$';
constexpr char kStatusId = '%';

std::size_t bit(char* out, bool high, char id) {
  out[0] = high ? '1' : '0';
  out[1] = id;
  out[2] = '\n';
  return 3;
}

std::size_t byte(char* out, std::uint8_t value, char id) {
  out[0] = 'b';
  for (int i = 0; i < 8; ++i) out[1 + i] = (value >> (7 - i)) & 1 ? '1' : '0';
  out[9] = ' ';
  out[10] = id;
  out[11] = '\n';
  return 12;
}

}  // namespace

std::string vcd_comment(std::string_view text) {
  constexpr std::size_t kLongest = 200;
  std::string comment = "$comment ";
  for (const char c : text.substr(0, kLongest)) {
    const auto byte = static_cast<unsigned char>(c);
    comment += byte < 0x20 || byte >= 0x7F || c == '$' ? '?' : c;
  }
  comment += " $end\n";
  return comment;
}

std::string vcd_unit_slot(std::string_view text) {
  std::string slot(text.substr(0, kVcdUnitSlotWidth));
  slot.resize(kVcdUnitSlotWidth, ' ');
  return slot;
}

std::string vcd_comment_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A control byte could end the line, a '$' start a keyword such as $end:
    // either would end the comment early for a reader.
    if (byte < 0x20 || byte == 0x7F || c == '$' || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string vcd_header(std::string_view port_description, std::string_view unit_text,
                       std::size_t& unit_slot) {
  std::string date = "unknown";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char formatted[64];
  // strftime leaves the buffer undefined when it returns 0.
  if (::localtime_r(&now, &local) != nullptr &&
      std::strftime(formatted, sizeof formatted, "%Y-%m-%d %H:%M:%S %z", &local) != 0) {
    date = formatted;
  }
  std::string header = "$date\n\t" + date + "\n$end\n";
  header += "$version\n\tlptsend " LPTSEND_VERSION "\n$end\n";
  header += "$comment\n\tport " + vcd_comment_text(port_description) + "\n\tdelay unit ";
  unit_slot = header.size();
  header += vcd_unit_slot(unit_text) + "\n$end\n";
  header += "$timescale 1ns $end\n$scope module lpt $end\n";
  header += "$var wire 1 ! data_out $end\n$var wire 1 \" clock $end\n";
  header += "$var wire 8 # data [7:0] $end\n$var wire 1 $ data_in $end\n";
  header += "$var wire 8 % status [7:0] $end\n$upscope $end\n$enddefinitions $end\n";
  header += "#0\n$dumpvars\nx!\nx\"\nbxxxxxxxx #\nx$\nbxxxxxxxx %\n$end\n";
  return header;
}

std::size_t vcd_time_step(char* out, std::int64_t time) {
  out[0] = '#';
  const auto [end, ignored] = std::to_chars(out + 1, out + 32, time);
  *end = '\n';
  return static_cast<std::size_t>(end - out) + 1;
}

std::size_t vcd_data(char* out, std::uint8_t value, std::uint8_t changed) {
  std::size_t at = 0;
  if (changed & pins::kDataOut) at += bit(out + at, value & pins::kDataOut, kDataOutId);
  if (changed & pins::kClock) at += bit(out + at, value & pins::kClock, kClockId);
  return at + byte(out + at, value, kDataId);
}

std::size_t vcd_status(char* out, std::uint8_t status) {
  const std::size_t at = bit(out, status & pins::kDataIn, kDataInId);
  return at + byte(out + at, status, kStatusId);
}

std::size_t vcd_lines_low(char* out, std::int64_t time, std::uint8_t data) {
  const std::size_t at = vcd_time_step(out, time);
  return at + vcd_data(out + at, 0, data & (pins::kDataOut | pins::kClock));
}

}  // namespace lpt

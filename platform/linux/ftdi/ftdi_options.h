#pragma once
// The FTDI adapter's settings: the text after "ftdi:" in LPTSEND_PORT, in
// the conventions of the programs that already drive these chips: flashrom's
// ft2232_spi (type=232H, port=A..D, serial=) and avrdude's ftdi_syncbb
// programmers (pins as the chip's bit numbers, "~" for an inverted pin).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lpt {

/// A USB vendor and product id ("0403:6014", as lsusb shows it).
struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  bool operator==(const UsbId&) const = default;
};

/// One of the link's lines on a bit of the chip's bit-bang port (0 to 7:
/// ADBUS0..7 on an FT232H, TXD, RXD, RTS#, CTS#, DTR#, DSR#, DCD#, RI# on an
/// FT232R), inverted when the pin's level is the opposite of the link's bit.
struct FtdiPin {
  int bit = 0;
  bool inverted = false;
  bool operator==(const FtdiPin&) const = default;
};

struct FtdiOptions {
  /// The ids to look for, in order; type= or id= gives one, the default
  /// is every chip type= knows, in the order of its list: the FT232H
  /// (0403:6014), FT2232H (0403:6010), FT4232H (0403:6011), FT232R (0403:6001).
  std::vector<UsbId> ids;
  /// Only the chip with this serial number; empty: any.
  std::string serial;
  /// The chip's interface: 0 for A (the only one of an FT232H or FT232R),
  /// 1 for B, up to 3 for D (FT4232H).
  int interface_index = 0;
  /// The interfaces the chip type named by type= has; empty without type=.
  std::optional<int> interfaces;
  /// Data out (data bit 0), clock (data bit 1) and data in (status bit 5).
  FtdiPin out{0, false};
  FtdiPin clock{1, false};
  FtdiPin in{2, false};
  /// Exchanges played in one stream of USB transfers during the upload
  /// (window=N): 1 plays each on its own, as the wire's protocol has it;
  /// more runs faster, but sends up to window - 1 bytes past a wrong reply.
  std::size_t window = 1;
};

/// The largest window=: the exchanges between two progress points.
inline constexpr std::size_t kMostFtdiWindow = 256;

/// "0403:6014".
std::string usb_id_text(UsbId id);

/// The interfaces a chip with `id` has, from its product id (FTDI's own
/// ids only, as the chips leave the factory); 0 when not known.
int known_interfaces(UsbId id);
/// "A" to "D".
std::string interface_name(int interface_index);

/// Parses comma-separated options: type=232H|2232H|4232H|232R (the chip's
/// usual id, and its interfaces), id=VVVV:PPPP (hexadecimal; instead of
/// type=), serial=TEXT, port=A|B|C|D, out=N, clock=N, in=N (N 0 to 7, "~N"
/// inverted), window=N (1 to kMostFtdiWindow). "" gives the defaults (any
/// chip type= knows, port A, out=0, clock=1, in=2). An unknown, repeated, empty or malformed
/// option, type= with id=, two lines on one bit, or a port the type does not have is a
/// PlatformError (BadFileName) naming the setting and the option.
Result<FtdiOptions> parse_ftdi_options(std::string_view text);

}  // namespace lpt

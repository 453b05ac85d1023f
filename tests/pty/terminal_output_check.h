#pragma once
// Checks on the raw bytes a program wrote to the terminal: that every
// control byte in them belongs to the console's own escape sequences, so
// that nothing a file name holds can act on the terminal.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lpt::pty {

/// How the program was told to encode its text (by the locale).
enum class OutputEncoding {
  Utf8,      // every byte outside escape sequences is part of valid UTF-8
  EightBit,  // any byte, but no C1 control byte (0x80 to 0x9F)
};

/// Succeeds when `output` is valid UTF-8 (for OutputEncoding::Utf8) once its escape sequences are
/// taken out, holds no C1 control (U+0080 to U+009F) and no control byte but LF (or CR LF, as the
/// terminal turns it), and every ESC starts one of the sequences the terminal console writes for
/// xterm: CSI H, CSI 2J, CSI row;column H, CSI top;bottom r, CSI ?7l, CSI ?7h, CSI M, CSI L. The
/// failure names the first offending byte and what surrounds it.
::testing::AssertionResult only_console_control_bytes(
    std::string_view output, OutputEncoding encoding = OutputEncoding::Utf8);

/// Succeeds when `output` is free of any control byte (below 0x20 but CR
/// and LF, 0x7F, and C1 controls in UTF-8 form): what a console without
/// cursor addressing may write.
::testing::AssertionResult plain_lines_only(std::string_view output,
                                            OutputEncoding encoding = OutputEncoding::Utf8);

}  // namespace lpt::pty

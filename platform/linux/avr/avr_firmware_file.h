#pragma once
// Whether a file is a firmware the co-simulated ATmega328P can run: read
// from its ELF header, before anything is simulated.

#include <string>

#include "platform/error.h"

namespace lpt {

/// Refuses, with what is wrong and what to do: a file that cannot be read,
/// one that is not ELF, an ELF for another processor than the AVR, and an
/// AVR ELF for another core family than the ATmega328P's (avr5). The
/// messages name the file and the setting `setting` ("LPTSEND_PORT=...").
Status check_avr_firmware(const std::string& path, const std::string& setting);

}  // namespace lpt

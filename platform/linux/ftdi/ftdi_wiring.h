#pragma once
// The FTDI adapter's pins as the cable check shows them.

#include "platform/linux/ftdi/ftdi_options.h"
#include "platform/probe_wiring.h"

namespace lpt {

/// An FTDI chip's bits as `options` puts the lines on them, with the
/// loopback check's key.
ProbeWiring ftdi_wiring(const FtdiOptions& options);

}  // namespace lpt

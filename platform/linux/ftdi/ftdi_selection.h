#pragma once
// Which connected FTDI chip a setting names.

#include <string>

#include "platform/error.h"
#include "platform/linux/ftdi/ftdi_calls.h"
#include "platform/linux/ftdi/ftdi_options.h"

namespace lpt {

/// The one chip with the options' ids (the first id that any chip has, in
/// the options' order) and serial number, whose interface
/// options.interface_index exists. Refused, with the FTDI devices present
/// listed, when there is none; with the candidates listed when several fit
/// (serial= chooses); when the interface is not on the chip. `setting`
/// names the setting in the refusals.
Result<FtdiDevice> find_ftdi_device(FtdiCalls& calls, const FtdiOptions& options,
                                    const std::string& setting);

}  // namespace lpt

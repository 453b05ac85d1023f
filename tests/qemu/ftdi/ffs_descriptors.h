#pragma once
// What the fake writes to its FunctionFS ep0 before the gadget binds: the
// interface and its two bulk endpoints for full and high speed, and the
// interface string. The device descriptor (ids, bcdDevice, the three device
// strings) comes from configfs instead (gadget_configfs.h).

#include <cstdint>
#include <string>
#include <vector>

#include "chip_model.h"

namespace ftdi_fake {

/// The endpoints in the order FunctionFS numbers their files (ep1, ep2). On
/// dummy_hcd's UDC they get the chip's addresses: IN 0x81, OUT 0x02.
inline constexpr const char* kInEndpointFile = "ep1";
inline constexpr const char* kOutEndpointFile = "ep2";

/// The descriptor blob (FunctionFS v2 layout): one vendor-class interface
/// (class, subclass and protocol 0xFF as FTDI's chips report) with bulk IN
/// 0x81 and bulk OUT 0x02, 64-byte packets at full speed and the chip's
/// packet size at high speed. The flags ask for every control request
/// addressed to the device, since FTDI's vendor requests are.
std::vector<std::uint8_t> function_descriptors(const ChipModel& chip);

/// The string blob: US English, the one string (the interface's name).
std::vector<std::uint8_t> function_strings(const std::string& interface_name);

}  // namespace ftdi_fake

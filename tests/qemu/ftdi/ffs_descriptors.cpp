#include "ffs_descriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

namespace ftdi_fake {

namespace {

constexpr std::uint8_t kInAddress = USB_DIR_IN | 1;
constexpr std::uint8_t kOutAddress = USB_DIR_OUT | 2;
constexpr std::uint16_t kFullSpeedPacket = 64;
constexpr std::uint8_t kVendorClass = 0xFF;  // class, subclass and protocol as FTDI's chips report

void put_le16(std::vector<std::uint8_t>& blob, std::uint16_t value) {
  blob.push_back(static_cast<std::uint8_t>(value & 0xFF));
  blob.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_le32(std::vector<std::uint8_t>& blob, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    blob.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void set_le32(std::vector<std::uint8_t>& blob, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

/// Interface, bulk IN, bulk OUT: three descriptors.
void put_interface(std::vector<std::uint8_t>& blob, std::uint16_t packet) {
  blob.insert(blob.end(), {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, /*bInterfaceNumber*/ 0,
                           /*bAlternateSetting*/ 0, /*bNumEndpoints*/ 2, kVendorClass,
                           /*bInterfaceSubClass*/ kVendorClass, /*bInterfaceProtocol*/ kVendorClass,
                           /*iInterface*/ 1});
  for (std::uint8_t address : {kInAddress, kOutAddress}) {
    blob.insert(blob.end(),
                {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, USB_ENDPOINT_XFER_BULK});
    put_le16(blob, packet);
    blob.push_back(0);  // bInterval: no NAK rate limit
  }
}

}  // namespace

std::vector<std::uint8_t> function_descriptors(const ChipModel& chip) {
  std::vector<std::uint8_t> blob;
  put_le32(blob, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  put_le32(blob, 0);  // length, set below
  put_le32(blob, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
  put_le32(blob, 3);  // full-speed descriptors
  put_le32(blob, 3);  // high-speed descriptors
  put_interface(blob, kFullSpeedPacket);
  put_interface(blob, chip.hs_packet);
  set_le32(blob, 4, static_cast<std::uint32_t>(blob.size()));
  return blob;
}

std::vector<std::uint8_t> function_strings(const std::string& interface_name) {
  std::vector<std::uint8_t> blob;
  put_le32(blob, FUNCTIONFS_STRINGS_MAGIC);
  put_le32(blob, 0);  // length, set below
  put_le32(blob, 1);  // strings per language
  put_le32(blob, 1);  // languages
  put_le16(blob, 0x0409);
  blob.insert(blob.end(), interface_name.begin(), interface_name.end());
  blob.push_back(0);
  set_le32(blob, 4, static_cast<std::uint32_t>(blob.size()));
  return blob;
}

}  // namespace ftdi_fake

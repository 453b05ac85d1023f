#include "platform/linux/avr/avr_firmware_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lpt {

namespace {

constexpr std::size_t kHeaderBytes = 52;   // an ELF32 header
constexpr std::uint16_t kMachineAvr = 83;  // EM_AVR
constexpr std::uint32_t kMachAvr5 = 5;     // the ATmega328P's core family
constexpr std::uint32_t kMachMask = 0x7f;

std::uint32_t little_endian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int index = count - 1; index >= 0; --index) value = (value << 8) | bytes[index];
  return value;
}

PlatformError read_failure(int error, const std::string& path, const std::string& advice) {
  return PlatformError{error_code_for_errno(error),
                       "reading the firmware " + path + ": " + std::strerror(error) + advice};
}

}  // namespace

Status check_avr_firmware(const std::string& path, const std::string& setting) {
  const std::string advice =
      " (" + setting + "): name an ELF file built with avr-gcc -mmcu=atmega328p";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return read_failure(error, path, advice);
  }
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::size_t got = 0;
  while (got < header.size()) {
    const ssize_t count = ::read(fd, header.data() + got, header.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      (void)::close(fd);
      return read_failure(error, path, advice);
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  (void)::close(fd);
  const bool elf = got == header.size() && header[0] == 0x7f && header[1] == 'E' &&
                   header[2] == 'L' && header[3] == 'F';
  if (!elf) {
    return PlatformError{ErrorCode::BadFileName,
                         "the firmware " + path + " is not an ELF file" + advice};
  }
  const std::uint32_t machine = little_endian(&header[18], 2);
  if (header[4] != 1 || header[5] != 1 || machine != kMachineAvr) {
    return PlatformError{
        ErrorCode::BadFileName,
        "the firmware " + path + " is built for another processor than the AVR" + advice};
  }
  const std::uint32_t family = little_endian(&header[36], 4) & kMachMask;
  if (family != kMachAvr5) {
    return PlatformError{ErrorCode::BadFileName,
                         "the firmware " + path + " is built for another AVR (core family avr" +
                             std::to_string(family) + ", the ATmega328P's is avr5)" + advice};
  }
  return {};
}

}  // namespace lpt

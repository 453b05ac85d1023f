#include "platform/error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace lpt {

const char* error_message(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadFileNameOrNumber: return "Bad file name or number";
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::BadFileMode: return "Bad file mode";
    case ErrorCode::DeviceIoError: return "Device I/O error";
    case ErrorCode::InputPastEndOfFile: return "Input past end of file";
    case ErrorCode::BadFileName: return "Bad file name";
    case ErrorCode::TooManyFiles: return "Too many files";
    case ErrorCode::DeviceUnavailable: return "Device unavailable";
    case ErrorCode::PermissionDenied: return "Permission denied";
    case ErrorCode::DiskNotReady: return "Disk not ready";
    case ErrorCode::PathFileAccessError: return "Path/File access error";
    case ErrorCode::PathNotFound: return "Path not found";
  }
  return "Unknown error";
}

ErrorCode error_code_for_errno(int errno_value) {
  switch (errno_value) {
    case ENOENT: return ErrorCode::FileNotFound;
    case ENOTDIR: return ErrorCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorCode::PermissionDenied;
    case EMFILE:
    case ENFILE: return ErrorCode::TooManyFiles;
    case ENAMETOOLONG:
    case EINVAL: return ErrorCode::BadFileName;
    case ELOOP:
    case EISDIR: return ErrorCode::PathFileAccessError;
    case ENXIO:
    case ENODEV:
    case EBUSY: return ErrorCode::DeviceUnavailable;
    case EAGAIN:
    case ENOMEDIUM: return ErrorCode::DiskNotReady;
    default: return ErrorCode::DeviceIoError;
  }
}

const char* error_label(const PlatformError& error) {
  return error.label != nullptr ? error.label : error_message(error.code);
}

PlatformError bad_setting(std::string message) {
  return PlatformError{ErrorCode::BadFileName, std::move(message), "Bad port setting"};
}

PlatformError errno_error(int errno_value, const std::string& what) {
  return PlatformError{error_code_for_errno(errno_value), what + ": " + std::strerror(errno_value)};
}

}  // namespace lpt

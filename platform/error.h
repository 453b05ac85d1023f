#pragma once
// Failures of platform operations, as values.
//
// Every failure carries one of the classic error numbers below (the ones the
// screen shows) and a message: which operation failed on which file or port,
// with the system's own reason, e.g. "reading DATA.BIN: Input/output error".

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lpt {

enum class ErrorCode : int {
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  DeviceIoError = 57,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

/// The fixed English message of an error number, e.g. "File not found".
const char* error_message(ErrorCode code);

struct PlatformError {
  ErrorCode code;
  /// Operation, object and reason; never empty.
  std::string message;
  /// What the error report calls it, when error_message(code) would say the
  /// wrong thing (a port setting is no file name); null: that message.
  const char* label = nullptr;
};

/// The label an error report shows: error.label, else error_message(code).
const char* error_label(const PlatformError& error);

/// A PlatformError for a setting the user gave (LPTSEND_PORT and the like):
/// number 64, shown as "Bad port setting".
PlatformError bad_setting(std::string message);

/// Maps an errno value from a file operation to the error number the
/// original system would have raised for it.
ErrorCode error_code_for_errno(int errno_value);

/// A PlatformError for a failed system call: `what` names the operation and
/// object ("opening DATA.BIN"); the reason is strerror(errno_value).
PlatformError errno_error(int errno_value, const std::string& what);

/// Success or the PlatformError that prevented it. `Status{}` (or `return {};`)
/// is success; a PlatformError converts to a failed Status. There is no
/// conversion to bool: ask `ok()`.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(PlatformError error) : error_(std::move(error)) {}

  static Status success() { return {}; }

  bool ok() const { return !error_.has_value(); }
  /// The failure; only when !ok() (otherwise throws std::bad_optional_access).
  const PlatformError& error() const { return error_.value(); }

 private:
  std::optional<PlatformError> error_;
};

/// A value or the PlatformError that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(PlatformError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const PlatformError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, PlatformError> state_;
};

}  // namespace lpt

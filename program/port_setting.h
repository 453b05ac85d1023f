#pragma once
// What LPTSEND_PORT and LPTSEND_TRACE ask for, read once into one value
// that everything after uses.

#include <any>
#include <string>

#include "platform/error.h"
#include "program/adapter_table.h"

namespace lpt {

struct PortSetting {
  /// The row of the adapter the setting names (never null once parsed).
  const AdapterEntry* adapter = nullptr;
  /// What the row's parse gave: the adapter's own options type.
  std::any options;
  /// LPTSEND_PORT as given; "" when unset or empty.
  std::string text;
  /// LPTSEND_TRACE; "" for no trace.
  std::string trace_path;

  /// True for an adapter whose open needs set-ID privilege (ioperm); it
  /// gives the privilege up itself right after.
  bool opens_with_privilege() const { return adapter->opens_with_privilege; }
  /// The options as `Options`; null when the adapter's are of another type.
  template <class Options>
  const Options* options_as() const {
    return std::any_cast<Options>(&options);
  }
};

/// Reads the settings: the adapter is the table's row that takes `port`
/// (unset or empty: the default ppdev device), its options what the row's
/// parser reads. A setting no row takes is refused with a message that
/// names it and lists what is accepted (accepted_settings()); a row's
/// parser refuses its own bad options. `trace` may be null.
Result<PortSetting> parse_port_setting(const char* port, const char* trace);

}  // namespace lpt

#pragma once
// The table of adapters: everything the programs know of each adapter, in
// one row. The usage texts, the refusal of a setting no adapter takes, the
// list of what this machine has and the probe's lines all come from here;
// adding an adapter is its folder and one row (adapter_table.cpp).

#include <any>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/linux/files/output_guard.h"
#include "platform/port.h"
#include "platform/signal_checks.h"
#include "program/probe_screen.h"

namespace lpt {

/// Who drives the port: the link, which keeps the wire's rules, or the
/// cable check, which sets single lines as the user asks.
enum class PortUser { Link, Probe };

/// What the port is made for, beyond the setting.
struct PortContext {
  PortUser user = PortUser::Link;
  /// The files the trace and the save file must never be (not owned; null:
  /// none).
  const OutputGuard* guard = nullptr;
  /// Where an open or write of theirs that a signal interrupts is a check
  /// point (not owned; may be null).
  SignalChecks* signals = nullptr;
};

/// A file an adapter writes beside the link (the simulated device's save
/// file): its path ("" for none) and the setting that names it.
struct AdapterOutput {
  std::string path;
  std::string named_by;
};

/// One adapter. `options` below is what the row's `parse` gave (a type of
/// the adapter's own, held in the std::any). The fields stand in the order
/// a row is read, not packed: a handful of rows, made once; a row names
/// the fields it sets, the rest keep their defaults.
struct AdapterEntry {  // NOLINT(clang-analyzer-optin.performance.Padding)
  /// Whether LPTSEND_PORT=`setting` names this adapter ("" names the
  /// default's).
  bool (*names)(std::string_view setting);
  /// Reads the setting into the adapter's options; refused (bad_setting)
  /// with what is wrong and the accepted form.
  Result<std::any> (*parse)(std::string_view setting);
  /// The adapter, not yet opened; `setting` is LPTSEND_PORT as given.
  /// Refused where it cannot be had in this build or on this processor,
  /// with what to do.
  Result<std::unique_ptr<Port>> (*make)(const std::any& options, const std::string& setting,
                                        const PortContext& context);
  /// The lines of lptsend's usage that show the setting, each ending in a
  /// newline.
  const char* usage;
  /// How a refusal of an unknown setting names it: "io:0xBASE (for example
  /// io:0x378)".
  const char* accepted;
  /// The setting's form in lptsend-probe's usage: "io:0xBASE".
  const char* form;
  /// lptsend-probe's usage: a line under the keys, and one under the
  /// choice of port; null for none.
  const char* probe_keys_note = nullptr;
  const char* probe_port_note = nullptr;
  /// The adapter's open needs set-ID privilege (ioperm); it gives the
  /// privilege up itself right after.
  bool opens_with_privilege = false;
  /// Needs nothing of the machine (the simulated device): named when the
  /// default port is missing.
  bool needs_no_hardware = false;
  /// "GPIO chips: ...", what this machine has of it, found without opening
  /// any; null for an adapter with nothing to list.
  std::string (*present)() = nullptr;
  /// The lines the probe shows for these options.
  ProbeWiring (*wiring)(const std::any& options);
  /// The adapter keeps its lines as they were while the run is stopped
  /// (Ctrl+Z), as the simulated device does; the others give them back.
  bool holds_lines_when_stopped = false;
  /// The file these options make it write, which the trace must not be;
  /// null for an adapter that writes none.
  AdapterOutput (*output)(const std::any& options) = nullptr;
};

/// Every adapter, in the order the usage texts list them.
std::span<const AdapterEntry> adapter_table();

/// The row that takes `setting`; null for a setting no adapter takes.
const AdapterEntry* adapter_for(std::string_view setting);

/// What a setting may be, for its refusal: "a ppdev device such as
/// /dev/parport0, io:0xBASE (...), ..., ftdi[:OPTIONS] or sim".
std::string accepted_settings();

/// The settings in lptsend's usage, one row's lines after another.
std::string adapter_usage_lines();

/// "/dev/parportN, io:0xBASE, ..., ftdi[:OPTIONS] or sim", for
/// lptsend-probe's usage.
std::string adapter_forms();

/// A line per adapter that lists what this machine has: "parallel ports:
/// /dev/parport0", "GPIO chips: none".
std::vector<std::string> adapters_present();

/// "Present on this machine: " and the lines of adapters_present(), joined
/// by "; " and ended with a full stop.
std::string adapters_present_text();

/// "No parallel port here? LPTSEND_PORT=sim runs against the built-in
/// simulated device" and adapters_present_text(), as one text for the end
/// of a refusal of the default port.
std::string no_default_port_advice();

/// What a refusal of a missing parallel port ends with:
/// no_default_port_advice() for the default port, else
/// adapters_present_text().
std::string missing_port_advice(bool default_port);

}  // namespace lpt

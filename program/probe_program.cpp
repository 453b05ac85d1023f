#include "program/probe_program.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "link/delay.h"
#include "platform/console/cp437.h"
#include "platform/console/text.h"
#include "program/adapter_table.h"
#include "program/probe_loopback.h"
#include "program/probe_screen.h"
#include "program/session_runner.h"
#include "program/system_session.h"

namespace lpt {

namespace {

/// The usage's lines are at most this long.
constexpr std::size_t kUsageWidth = 79;

/// The usage, with the settings and notes of the table's adapters.
std::string usage() {
  std::string keys_notes;
  std::string port_notes;
  for (const AdapterEntry& row : adapter_table()) {
    if (row.probe_keys_note) keys_notes += row.probe_keys_note;
    if (row.probe_port_note) port_notes += row.probe_port_note;
  }
  std::string port_choice;
  for (const std::string& line : lines_broken_at_blanks(
           "The port is chosen by LPTSEND_PORT as for lptsend (" + adapter_forms() +
               "); LPTSEND_TRACE=PATH writes a signal trace (VCD).",
           kUsageWidth)) {
    port_choice += line + "\n";
  }
  return "Usage: lptsend-probe\n"
         "Checks the cable to a device on a parallel port: shows the five status\n"
         "inputs live with their DB-25 pins (pin 12 is the device's data line) and\n"
         "lets keys set data out (pin 2) and the clock (pin 3) high or low:\n"
         "  2  pin 2 high/low   3  pin 3 high/low   0  both low   ESC  quit\n" +
         keys_notes +
         "The port is left with the clock low. With output or input redirected it\n"
         "prints one reading and ends.\n"
         "\n" +
         port_choice + port_notes +
         "\n"
         "Exit status: 0 done, 5 the port could not be used, 64 wrong arguments,\n"
         "128+N ended by signal N.\n";
}

constexpr int kInputsRow = 3;
constexpr int kOutputsRow = 10;
constexpr int kKeysRow = 14;
constexpr int kFarewellRow = 17;
constexpr int kLoopbackRow = 19;
constexpr int kRowWidth = kScreenColumns - 1;  // never wraps

/// Writes `rows` from `first_row` down, each padded so that it covers what
/// the row showed before.
void draw(Console& console, int first_row, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    console.locate(first_row + static_cast<int>(i), 1);
    std::string text = rows[i];
    text.resize(kRowWidth, ' ');
    console.print_text(text);
  }
}

void print_rows(Console& console, const std::vector<std::string>& rows) {
  for (const std::string& row : rows) console.print_line(row);
}

/// "Delay unit here: 10.312 us, 27 units a byte (ips_count 3742683)", or
/// with LPTSEND_UNIT: "Delay unit: set to 25.000 us, 25.061 us as timed":
/// what lptsend would wait on this machine, calibrated and timed as it does.
std::string measured_unit_line(SystemSession& system) {
  DelayUnit delay(system.signals(), system.monotonic(), &system.running());
  delay.set_fixed_length(system.unit_setting());
  delay.calibrate_delay(system.platform().clock);
  const double unit_us = static_cast<double>(delay.unit_ns()) / 1000.0;
  char text[96];
  if (delay.fixed_length() > 0) {
    std::snprintf(text, sizeof text, "Delay unit: set to %.3f us (LPTSEND_UNIT), %.3f us as timed",
                  static_cast<double>(delay.fixed_length()) / 1000.0, unit_us);
  } else {
    std::snprintf(text, sizeof text, "Delay unit here: %.3f us, 27 units a byte (ips_count %d)",
                  unit_us, delay.ips_count());
  }
  return text;
}

/// The lines the probe shows for the adapter `setting` names (a parallel
/// port's when there is no setting).
ProbeWiring probe_wiring(const PortSetting* setting) {
  if (setting == nullptr) return parallel_port_wiring();
  return setting->adapter->wiring(setting->options);
}

}  // namespace

ExitStatus run_probe(ProbeServices& s) {
  Console& console = s.console;
  const bool live = console.is_interactive() && s.keyboard.is_interactive();
  if (live) console.clear_screen();
  console.print_line(probe_title(s.port_description));
  if (s.delay_unit_line) console.print_line(s.delay_unit_line());

  std::uint8_t data = 0;
  s.port.write_data(data);
  std::uint8_t status = s.port.read_status();
  // An adapter that plays whole waveforms (FTDI) samples as its chip does:
  // the loopback check shows whether that lines up.
  const bool loopback = s.port.plays_waveforms();
  if (!live) {
    print_rows(console, probe_input_rows(status, s.wiring));
    print_rows(console, probe_output_rows(data, s.wiring));
    if (loopback) print_rows(console, run_loopback_check(s.port, data));
    return ExitStatus::Completed;
  }

  draw(console, kInputsRow, probe_input_rows(status, s.wiring));
  draw(console, kOutputsRow, probe_output_rows(data, s.wiring));
  draw(console, kKeysRow, probe_key_rows(s.wiring));
  if (loopback) draw(console, kLoopbackRow, run_loopback_check(s.port, data));
  for (;;) {
    // Every key waiting is taken at once, so that keys typed faster than
    // the display redraws never pile up; each change reaches the pins.
    const std::uint8_t shown = data;
    bool quit = false;
    for (std::string key = s.keyboard.poll_key(); !key.empty(); key = s.keyboard.poll_key()) {
      if (key == kEscKey) {
        quit = true;
        break;
      }
      if (loopback && (key == "l" || key == "L")) {
        draw(console, kLoopbackRow, run_loopback_check(s.port, data));
      }
      const std::uint8_t wanted = probe_data_after_key(key, data);
      if (wanted == data) continue;
      data = wanted;
      s.port.write_data(data);
    }
    if (data != shown) draw(console, kOutputsRow, probe_output_rows(data, s.wiring));
    // A terminal gone with SIGHUP ignored leaves nobody to type ESC.
    if (quit || s.keyboard.input_ended()) break;
    const std::uint8_t now = s.port.read_status();
    if (now != status) {
      status = now;
      draw(console, kInputsRow, probe_input_rows(status, s.wiring));
    }
    s.pause();
  }

  if (data & pins::kClock) {
    data = static_cast<std::uint8_t>(data & ~pins::kClock);
    s.port.write_data(data);
    draw(console, kOutputsRow, probe_output_rows(data, s.wiring));
  }
  console.locate(kFarewellRow, 1);
  console.print_line("Port left with the clock low.");
  return ExitStatus::Completed;
}

int run_probe_program(int argc, char** argv) {
  if (auto answered = answer_information_request(argc, argv, "lptsend-probe", usage().c_str())) {
    return *answered;
  }
  if (argc > 1) {
    // Control bytes shown as '?': the argument cannot move the cursor.
    std::fprintf(stderr, "lptsend-probe: unknown argument '%s' (it takes none)\n",
                 screen_text(argv[1], TextEncoding::EightBit).c_str());
    std::fputs(usage().c_str(), stderr);
    return static_cast<int>(ExitStatus::UsageError);
  }

  return run_session(
      {"lptsend-probe", PortUser::Probe, "", ""},
      [](SessionRun& session) {
        SystemSession& system = session.system;
        const ProbeWiring wiring = probe_wiring(system.setting());
        // The live display's pause is its check point: a signal ends the run
        // or stops it there (the sleep itself goes on through a signal).
        ProbeServices services{system.console(),
                               system.keyboard(),
                               session.port,
                               system.port_name(),
                               [&system] {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                 system.signals().check_signals();
                               },
                               wiring,
                               [&system] { return measured_unit_line(system); }};
        return static_cast<int>(run_probe(services));
      },
      ErrorReport::WithoutKey::SaysSo);
}

}  // namespace lpt

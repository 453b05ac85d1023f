#include "program/probe_program.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "upload/termination.h"
#include "platform/linux/system_signal_checks.h"
#include "program/probe_loopback.h"
#include "program/probe_screen.h"
#include "program/system_session.h"

namespace lpt {

namespace {

constexpr const char* kUsage =
    "Usage: lptsend-probe\n"
    "Checks the cable to a device on a parallel port: shows the five status\n"
    "inputs live with their DB-25 pins (pin 12 is the device's data line) and\n"
    "lets keys set data out (pin 2) and the clock (pin 3) high or low:\n"
    "  2  pin 2 high/low   3  pin 3 high/low   0  both low   ESC  quit\n"
    "The port is left with the clock low. With output or input redirected it\n"
    "prints one reading and ends.\n"
    "\n"
    "The port is chosen by LPTSEND_PORT as for lptsend (/dev/parportN, io:0xBASE,\n"
    "sim or ftdi[:OPTIONS]); LPTSEND_TRACE=PATH writes a signal trace (VCD).\n"
    "On an FTDI chip it also plays a pattern on data out (the clock held) and\n"
    "shows what data in read: with OUT wired to IN, whether the chip's samples\n"
    "line up as lptsend expects (key L repeats it).\n"
    "\n"
    "Exit status: 0 done, 5 the port could not be used, 64 wrong arguments,\n"
    "128+N ended by signal N.\n";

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

}  // namespace

ExitStatus run_probe(ProbeServices& s) {
  Console& console = s.console;
  const bool live = console.is_interactive() && s.keyboard.is_interactive();
  if (live) console.clear_screen();
  console.print_line(probe_title(s.port_description));

  std::uint8_t data = 0;
  s.port.write_data(data);
  std::uint8_t status = s.port.read_status();
  // An adapter that plays whole waveforms (FTDI) samples as its chip does:
  // the loopback check shows whether that lines up.
  const bool loopback = s.port.plays_waveforms();
  if (!live) {
    print_rows(console, probe_input_rows(status));
    print_rows(console, probe_output_rows(data));
    if (loopback) print_rows(console, run_loopback_check(s.port, data));
    return ExitStatus::Completed;
  }

  draw(console, kInputsRow, probe_input_rows(status));
  draw(console, kOutputsRow, probe_output_rows(data));
  std::vector<std::string> keys = probe_key_rows();
  if (loopback) {
    keys.push_back("      L = loopback check: wire OUT (data out) to IN (data in) first");
    draw(console, kLoopbackRow, run_loopback_check(s.port, data));
  }
  draw(console, kKeysRow, keys);
  for (;;) {
    const std::string key = s.keyboard.poll_key();
    // A terminal gone with SIGHUP ignored leaves nobody to type ESC.
    if (key == kEscKey || (key.empty() && s.keyboard.input_ended())) break;
    if (loopback && (key == "l" || key == "L")) {
      draw(console, kLoopbackRow, run_loopback_check(s.port, data));
    }
    const std::uint8_t wanted = probe_data_after_key(key, data);
    if (wanted != data) {
      data = wanted;
      s.port.write_data(data);
      draw(console, kOutputsRow, probe_output_rows(data));
    }
    const std::uint8_t now = s.port.read_status();
    if (now != status) {
      status = now;
      draw(console, kInputsRow, probe_input_rows(status));
    }
    s.pause();
  }

  if (data & pins::kClock) {
    data = static_cast<std::uint8_t>(data & ~pins::kClock);
    s.port.write_data(data);
    draw(console, kOutputsRow, probe_output_rows(data));
  }
  console.locate(kFarewellRow, 1);
  console.print_line("Port left with the clock low.");
  return ExitStatus::Completed;
}

int run_probe_program(int argc, char** argv) {
  if (auto answered = answer_information_request(argc, argv, "lptsend-probe", kUsage)) {
    return *answered;
  }
  if (argc > 1) {
    std::fputs(kUsage, stderr);
    return 64;
  }

  std::unique_ptr<SystemSession> started = SystemSession::start_or_explain("lptsend-probe");
  if (!started) return static_cast<int>(ExitStatus::PlatformFailure);
  SystemSession& system = *started;
  // The live display's pause is its check point: a signal ends the run or
  // stops it there (the sleep itself goes on through a signal).
  Termination termination(system.platform().files);
  ErrorReport errors(system.console(), system.keyboard(), termination);
  LinkPort port(system.port(), errors);
  ProbeServices services{system.console(), system.keyboard(), port, system.port_name(),
                         [&system] {
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           system.signals().check_signals();
                         }};
  int status;
  try {
    status = static_cast<int>(run_probe(services));
  } catch (const RunEnded& ended) {
    status = ended.status;
  }
  started.reset();  // the port and the terminal given back
  return exit_status_after(status);
}

}  // namespace lpt

// Test driver: the system console and keyboard on their own, without the
// upload. The arguments are a script of commands, run in order:
//
//   clear              clear_screen
//   locate R C         locate(R, C)
//   text T | line T    print_text(T) | print_line(T), T as given
//   text-hex H         print_text of the bytes in hex H ("fe1b41")
//   line-hex H         print_line of the bytes in hex H
//   lines N            print_line("line 1") ... print_line("line N")
//   poll MS            poll_key for MS ms; each key as a line "key 00 48"
//                      (its codes in hex), then the line "poll end"
//   keys N MS          the same until N keys came or MS ms passed, then
//                      "keys end" or "keys timeout"
//   wait               wait_key; "key .." as above, or "no key" at the end
//                      of input
//   sleep MS           does nothing for MS ms (keys typed meanwhile wait)
//   exit S             ends with exit status S
//
// The console, keyboard and signal handling are lptsend's own session's,
// and the signals are checked as lptsend does: in every wait for a key, in
// a blocked write, and here at every poll and after every sleep. A
// terminating signal N ends the script with 128 + N. A bad script is
// reported on standard error with status 2. Otherwise the status is 0 (or
// that of exit).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/signals/system_signal_checks.h"
#include "program/system_session.h"
#include "upload/termination.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BadScript {
  std::string why;
};

[[noreturn]] void bad_script(const std::string& why) { throw BadScript{why}; }

class Script {
 public:
  Script(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool done() const { return next_ >= argc_; }
  std::string word() {
    if (done()) bad_script("an argument is missing at the end");
    return argv_[next_++];
  }
  int number() {
    const std::string text = word();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') bad_script("not a number: " + text);
    return static_cast<int>(value);
  }
  std::string hex_bytes() {
    const std::string text = word();
    if (text.size() % 2 != 0) bad_script("odd hex: " + text);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      char* end = nullptr;
      const std::string pair = text.substr(i, 2);
      const long value = std::strtol(pair.c_str(), &end, 16);
      if (*end != '\0') bad_script("not hex: " + text);
      bytes += static_cast<char>(value);
    }
    return bytes;
  }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
};

std::string key_line(const std::string& key) {
  std::string line = "key";
  for (const char c : key) {
    char code[4];
    std::snprintf(code, sizeof code, " %02x", static_cast<unsigned char>(c));
    line += code;
  }
  return line;
}

/// Polls until `limit` keys came (-1: no limit) or `milliseconds` passed;
/// returns the number of keys.
int poll_keys(lpt::Console& console, lpt::Keyboard& keyboard, lpt::SignalChecks& signals, int limit,
              int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  int count = 0;
  while (Clock::now() < deadline && count != limit) {
    signals.check_signals();
    const std::string key = keyboard.poll_key();
    if (key.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    console.print_line(key_line(key));
    ++count;
  }
  return count;
}

/// Runs the commands; returns the exit status.
int run_script(Script script, lpt::Console& console, lpt::Keyboard& keyboard,
               lpt::SignalChecks& signals) {
  while (!script.done()) {
    const std::string command = script.word();
    if (command == "clear") {
      console.clear_screen();
    } else if (command == "locate") {
      const int row = script.number();
      console.locate(row, script.number());
    } else if (command == "text") {
      console.print_text(script.word());
    } else if (command == "line") {
      console.print_line(script.word());
    } else if (command == "text-hex") {
      console.print_text(script.hex_bytes());
    } else if (command == "line-hex") {
      console.print_line(script.hex_bytes());
    } else if (command == "lines") {
      const int count = script.number();
      for (int i = 1; i <= count; ++i) console.print_line("line " + std::to_string(i));
    } else if (command == "poll") {
      poll_keys(console, keyboard, signals, -1, script.number());
      console.print_line("poll end");
    } else if (command == "keys") {
      const int limit = script.number();
      const bool all_came = poll_keys(console, keyboard, signals, limit, script.number()) == limit;
      console.print_line(all_came ? "keys end" : "keys timeout");
    } else if (command == "wait") {
      const std::string key = keyboard.wait_key();
      console.print_line(key.empty() ? "no key" : key_line(key));
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(script.number()));
      signals.check_signals();
    } else if (command == "exit") {
      return script.number();
    } else {
      bad_script("unknown command: " + command);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // lptsend's own session; its port is never used, so never opened.
  lpt::SessionRequest request;
  request.program = "console driver";
  std::unique_ptr<lpt::SystemSession> session = lpt::SystemSession::start_or_explain(request);
  if (!session) return static_cast<int>(lpt::ExitStatus::PlatformFailure);
  int status = 0;
  try {
    status =
        run_script(Script(argc, argv), session->console(), session->keyboard(), session->signals());
  } catch (const lpt::RunEnded& ended) {
    status = static_cast<int>(ended.status);
  } catch (const BadScript& bad) {
    // Returning, not exiting: the session's end restores the terminal.
    std::fprintf(stderr, "console driver: %s\n", bad.why.c_str());
    status = 2;
  }
  session.reset();
  return lpt::exit_status_after(status);
}

#include "program/lptsend_program.h"

#include <cstdio>
#include <memory>
#include <string>

#include "link/delay.h"
#include "link/exchange.h"
#include "program/adapter_table.h"
#include "program/session_runner.h"
#include "upload/command_tail.h"
#include "upload/main_sequence.h"

namespace lpt {

namespace {

/// The usage, with a setting of each adapter from the table.
std::string usage() {
  return "Usage: lptsend FILE\n"
         "Uploads FILE to a device on a parallel port, one byte per exchange over a\n"
         "bit-banged serial link (data out on pin 2, clock on pin 3, data in on pin 12).\n"
         "\n"
         "The port is chosen by the environment variable LPTSEND_PORT:\n" +
         adapter_usage_lines() +
         "LPTSEND_TRACE=PATH writes a signal trace (VCD) of the link.\n"
         "LPTSEND_UNIT=LENGTH (e.g. 10us) makes every delay unit at least that long.\n"
         "\n"
         "Exit status: 0 uploaded, 1 communication error, 2 no link after eight\n"
         "attempts, 3 file could not be opened, 4 aborted with ESC, 5 system error,\n"
         "128+N ended by signal N.\n";
}

/// The upload of the file `tail` names; every end of it throws RunEnded.
[[noreturn]] int upload(SessionRun& session, const std::string& tail) {
  SystemSession& system = session.system;
  Platform& platform = system.platform();
  DelayUnit delay(platform.signals, system.monotonic(), &system.running());
  delay.set_fixed_length(system.unit_setting());
  Link link(session.port, delay);
  UploadRun run{platform, link, delay, session.termination, session.errors, tail};
  run_upload(run);
}

}  // namespace

int run_lptsend_program(int argc, char** argv) {
  if (auto answered = answer_information_request(argc, argv, "lptsend", usage().c_str())) {
    return *answered;
  }
  const std::string tail = command_tail(argc, argv);
  return run_session({"lptsend", PortUser::Link, typed_command_tail(argc, argv), tail},
                     [&tail](SessionRun& session) { return upload(session, tail); });
}

}  // namespace lpt

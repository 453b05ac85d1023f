#pragma once
// A program run with no terminal at all, as in a script or under CI:
// standard input from bytes or /dev/null, standard output and standard
// error captured.

#include <optional>
#include <string>

#include "pty/child_process.h"

namespace lpt::pty {

enum class OutputSink {
  Pipe,  // standard output is a pipe
  File,  // standard output is a regular file (a temporary one, removed after)
};

struct RedirectedOptions {
  /// Bytes on standard input, then its end; std::nullopt: /dev/null.
  std::optional<std::string> input;
  OutputSink output = OutputSink::Pipe;
  Duration timeout = kDefaultTimeout;

  RedirectedOptions& with_input(std::string bytes) {
    input = std::move(bytes);
    return *this;
  }
  RedirectedOptions& with_output(OutputSink sink) {
    output = sink;
    return *this;
  }
  RedirectedOptions& with_timeout(Duration limit) {
    timeout = limit;
    return *this;
  }
};

struct RedirectedRun {
  /// Every byte written to standard output.
  std::string output;
  /// Every byte written to standard error.
  std::string errors;
  /// How it ended; std::nullopt when it was still running at the timeout
  /// (it was then killed).
  std::optional<ProgramEnd> end;

  /// The run for failure messages: how it ended and both outputs, control
  /// bytes escaped.
  std::string describe() const;
};

/// Runs `program` to its end in a new session without a controlling
/// terminal. Throws std::system_error when it cannot be started.
RedirectedRun run_redirected(const ProgramSpec& program, const RedirectedOptions& options = {});

}  // namespace lpt::pty

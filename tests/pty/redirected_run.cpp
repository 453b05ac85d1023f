#include "pty/redirected_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "pty/pty_session.h"
#include "pty/unique_fd.h"

namespace lpt::pty {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollSliceMs = 50;

/// A temporary regular file for standard output, removed when this goes.
class TemporaryOutputFile {
 public:
  TemporaryOutputFile() {
    const char* directory = std::getenv("TMPDIR");
    path_ = std::string(directory && *directory ? directory : "/tmp") + "/lptsend-output-XXXXXX";
    fd_.reset(mkostemp(path_.data(), O_CLOEXEC));
    if (!fd_.valid()) throw_errno("mkostemp " + path_);
  }
  ~TemporaryOutputFile() { (void)unlink(path_.c_str()); }
  int fd() const { return fd_.get(); }
  std::string contents() const { return read_file(path_).value_or(""); }

 private:
  std::string path_;
  UniqueFd fd_;
};

/// Appends what `fd` has now to `out`; closes `fd` at its end.
void read_into(UniqueFd& fd, std::string& out) {
  char buffer[4096];
  const ssize_t got = read(fd.get(), buffer, sizeof buffer);
  if (got > 0) {
    out.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
}

}  // namespace

std::string RedirectedRun::describe() const {
  return (end ? "ended: " + end->describe() : std::string("timed out, killed")) +
         "\nstdout: " + escape_bytes(output) + "\nstderr: " + escape_bytes(errors) + "\n";
}

RedirectedRun run_redirected(const ProgramSpec& program, const RedirectedOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that never reads its input must not end the test
  const PreparedExec exec(program);
  UniqueFd input_read, input_write, output_read, output_write, errors_read, errors_write;
  if (options.input) {
    make_pipe(input_read, input_write);
  } else {
    input_read.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input_read.valid()) throw_errno("opening /dev/null");
  }
  std::optional<TemporaryOutputFile> output_file;
  if (options.output == OutputSink::File) {
    output_file.emplace();
  } else {
    make_pipe(output_read, output_write);
  }
  make_pipe(errors_read, errors_write);

  const pid_t pid = fork();
  if (pid < 0) throw_errno("fork");
  if (pid == 0) {
    (void)setsid();  // no controlling terminal: nothing can reach the test's own
    const int output_fd = output_file ? output_file->fd() : output_write.get();
    if (dup2(input_read.get(), STDIN_FILENO) < 0 || dup2(output_fd, STDOUT_FILENO) < 0 ||
        dup2(errors_write.get(), STDERR_FILENO) < 0) {
      _exit(127);
    }
    exec.exec_in_child();
  }
  input_read.reset();
  output_write.reset();
  errors_write.reset();

  RedirectedRun run;
  std::string_view pending_input = options.input ? std::string_view(*options.input) : "";
  if (input_write.valid() && pending_input.empty()) input_write.reset();
  if (input_write.valid() && fcntl(input_write.get(), F_SETFL, O_NONBLOCK) != 0) {
    throw_errno("fcntl O_NONBLOCK");
  }
  const Clock::time_point deadline = Clock::now() + options.timeout;
  Clock::time_point drain_deadline;
  // Ends once the program has ended and its output pipes are closed (or,
  // when a descendant keeps them open, once they are quiet after the end,
  // or kDrainLimit after it).
  for (;;) {
    pollfd fds[3] = {{input_write.get(), POLLOUT, 0},
                     {output_read.get(), POLLIN, 0},
                     {errors_read.get(), POLLIN, 0}};
    const bool pipes_open = output_read.valid() || errors_read.valid();
    if (run.end && !pipes_open) break;
    const int count = poll(fds, 3, kPollSliceMs);
    if (count < 0 && errno != EINTR) throw_errno("poll");
    if (count > 0 && fds[0].revents != 0) {
      const ssize_t written = write(input_write.get(), pending_input.data(), pending_input.size());
      if (written > 0) pending_input.remove_prefix(static_cast<std::size_t>(written));
      if ((written < 0 && errno != EAGAIN && errno != EINTR) || pending_input.empty()) {
        input_write.reset();  // all sent, or the program closed its input
      }
    }
    if (count > 0 && fds[1].revents != 0) read_into(output_read, run.output);
    if (count > 0 && fds[2].revents != 0) read_into(errors_read, run.errors);
    if (run.end && (count == 0 || Clock::now() >= drain_deadline)) break;
    if (!run.end) {
      run.end = reap_if_ended(pid);
      if (run.end) drain_deadline = Clock::now() + kDrainLimit;
    }
    if (!run.end && Clock::now() >= deadline) {
      kill_and_reap(pid);
      break;
    }
  }
  if (output_file) run.output = output_file->contents();
  return run;
}

}  // namespace lpt::pty

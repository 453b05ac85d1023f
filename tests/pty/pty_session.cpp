/*
 * Runs a program on a pseudo-terminal and keeps a model of its screen while a test types, waits
 * and signals. The child is forked at once but blocks on a gate pipe until release() writes a
 * byte. From then on pump() does the work: it polls the master side, passes what arrives to the
 * output log and the screen, and checks whether the child has ended. The end of the program and
 * the loss of the terminal are tracked apart, as either can come first. Writing pumps too, so that
 * a full queue does not leave both sides waiting.
 */
#include "pty/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace lpt::pty {

namespace {

/// After the program has ended, output that does not come within this time
/// is taken to be all there is (a descendant may still hold the terminal).
constexpr Duration kDrainQuiet{200};

// Close-on-exec keeps these descriptors out of the program; the copies made by dup2() in the child
// do not carry the flag.
UniqueFd open_or_throw(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) throw_errno("opening " + path);
  return UniqueFd(fd);
}

void set_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) throw_errno("fcntl O_NONBLOCK");
}

/// In the child: waits for the parent's go; ends quietly if the parent
/// closes the gate without it.
void wait_at_gate(int gate) {
  char go = 0;
  ssize_t got;
  do {
    got = read(gate, &go, 1);
  } while (got < 0 && errno == EINTR);
  // End of file comes only when no write end is open, so the child must close its own copy first.
  // _exit() skips the exit handlers and stdio buffers inherited from the test.
  if (got != 1) _exit(126);
}

}  // namespace

// Clamped at 0 because poll() takes a negative timeout as no limit: a deadline 12 ms past gives 0,
// not -12.
Duration PtySession::remaining(Clock::time_point deadline) {
  return std::max(Duration(0), std::chrono::duration_cast<Duration>(deadline - Clock::now()));
}

PtySession::PtySession(const ProgramSpec& program, const TerminalOptions& options)
    : screen_(options.rows, options.columns) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that closed its input must not end the test
  // The program, files and pipes are prepared before the fork, so that a failure throws in the
  // test and not in the child.
  const PreparedExec exec(program);
  UniqueFd output_file;
  if (!options.output_file.empty()) {
    output_file = open_or_throw(options.output_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  UniqueFd input_read, input_write;
  if (options.input == InputSource::Pipe) make_pipe(input_read, input_write);
  if (options.input == InputSource::DevNull) input_read = open_or_throw("/dev/null", O_RDONLY);
  UniqueFd gate_read, gate_write;
  make_pipe(gate_read, gate_write);

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int master = -1;
  pid_ = forkpty(&master, nullptr, nullptr, &size);
  if (pid_ < 0) throw_errno("forkpty");
  if (pid_ == 0) {
    (void)close(gate_write.get());
    wait_at_gate(gate_read.get());
    // forkpty() has already put all three standard streams on the terminal; these calls replace
    // only the ones redirected.
    if (input_read.valid() && dup2(input_read.get(), STDIN_FILENO) < 0) _exit(127);
    if (output_file.valid() && dup2(output_file.get(), STDOUT_FILENO) < 0) _exit(127);
    exec.exec_in_child();
  }
  master_.reset(master);
  gate_ = std::move(gate_write);
  input_pipe_ = std::move(input_write);
  // Without this flag a program started by a later session would inherit the master and keep this
  // terminal open after hang_up().
  if (fcntl(master_.get(), F_SETFD, FD_CLOEXEC) != 0) throw_errno("fcntl FD_CLOEXEC");
  set_non_blocking(master_.get());
  if (input_pipe_.valid()) set_non_blocking(input_pipe_.get());
  screen_.set_reply_sink([this](std::string_view reply) {
    // The terminal's answer to a query; a full input queue drops it, as a
    // real terminal's would be lost to a program that never reads.
    (void)!write(master_.get(), reply.data(), reply.size());
  });
  // Read while the child is still at the gate, so the program cannot have changed the modes yet.
  modes_before_ = TerminalModes::of(master_.get());
  if (!options.start_held) release();
}

PtySession::~PtySession() {
  // Once `end_` is set the child has been reaped and its pid may belong to another process, so it
  // must not be killed.
  if (!end_) kill_and_reap(pid_);
}

void PtySession::release() {
  // The gate is closed after the first release, which makes a second call do nothing.
  if (!gate_.valid()) return;
  const char go = 1;
  if (write(gate_.get(), &go, 1) != 1) throw_errno("starting the program");
  gate_.reset();
}

void PtySession::send(std::string_view bytes) { write_fully(master_.get(), bytes, "the terminal"); }

void PtySession::send_input(std::string_view bytes) {
  if (!input_pipe_.valid()) throw std::logic_error("send_input needs an open InputSource::Pipe");
  write_fully(input_pipe_.get(), bytes, "the program's input");
}

void PtySession::close_input() { input_pipe_.reset(); }

void PtySession::signal(int signal_number) {
  if (end_) throw std::logic_error("signal: the program has already ended");
  if (kill(pid_, signal_number) != 0) throw_errno("kill " + std::to_string(pid_));
}

void PtySession::hang_up() {
  // Closing the master discards unread output, so it is collected first. `slave_gone_` then keeps
  // pump() from polling the closed descriptor.
  read_available();
  master_.reset();
  slave_gone_ = true;
}

void PtySession::resize(int rows, int columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel also sends SIGWINCH to the terminal's foreground process group when the size
  // changes.
  if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) throw_errno("TIOCSWINSZ");
  screen_.resize(rows, columns);
}

void PtySession::pump_for(Duration duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  while (Clock::now() < deadline) pump(std::min(remaining(deadline), kPollSlice));
}

TerminalModes PtySession::modes_now() const { return TerminalModes::of(master_.get()); }

void PtySession::pump(Duration wait) {
  if (!slave_gone_) {
    pollfd ready{master_.get(), POLLIN, 0};
    const int count = poll(&ready, 1, static_cast<int>(wait.count()));
    if (count < 0 && errno != EINTR) throw_errno("poll on the terminal");
    if (count > 0) read_available();
  } else if (!end_) {
    // With the terminal gone poll() would not wait usefully, so a short sleep keeps the wait for
    // the child's end from spinning.
    std::this_thread::sleep_for(std::min(wait, Duration(10)));
  }
  if (end_) return;
  end_ = reap_if_ended(pid_);
  if (end_ && master_.valid()) {
    // The modes are taken at once, before the drain, which can last a while if a descendant goes
    // on writing.
    modes_after_ = TerminalModes::of(master_.get());
    drain_after_exit();
  }
}

// Reads until the queue is empty (EAGAIN), which relies on the master being non-blocking.
void PtySession::read_available() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master_.get(), buffer, sizeof buffer);
    if (got > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      output_ += bytes;
      screen_.feed(bytes);
      last_output_ = Clock::now();
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    // EIO (or an end of file): no process holds the slave side any more.
    if (got == 0 || errno == EIO) {
      slave_gone_ = true;
      return;
    }
    throw_errno("reading the terminal");
  }
}

void PtySession::drain_after_exit() {
  // The overall limit is needed because a leftover child that keeps writing never leaves a quiet
  // spell.
  const Clock::time_point deadline = Clock::now() + kDrainLimit;
  while (!slave_gone_ && Clock::now() < deadline) {
    pollfd ready{master_.get(), POLLIN, 0};
    const int count =
        poll(&ready, 1, static_cast<int>(std::min(kDrainQuiet, remaining(deadline)).count()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw_errno("poll on the terminal");
    if (count == 0) return;
    read_available();
  }
}

void PtySession::write_fully(int fd, std::string_view bytes, std::string_view what) {
  const Clock::time_point deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take only part: of 10 bytes with 4 written, the next turn sends the other 6.
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) throw_errno("writing to " + std::string(what));
    if (Clock::now() >= deadline) {
      throw std::runtime_error("timed out writing to " + std::string(what) + "\n" + describe());
    }
    pump(Duration(10));  // the program may be waiting for us to read before it reads
  }
}

std::string escape_bytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal "\x1b" in the input cannot be confused with an
    // escape byte: it comes out as "\x5cx1b". Bytes from 0x7F up are escaped one by one, UTF-8
    // included.
    if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace lpt::pty

// stop-and-go: runs a program as the foreground job of a pseudo-terminal of
// its own and, as a user at a job-control shell would, types Ctrl+Z at
// random moments and continues it as `fg` does, until it ends. For the QEMU
// tests: a stop taken through the real terminal driver and the real
// adapter's kernel driver, with the device model counting every edge.
//
//   stop-and-go SEED STOPS AFTER PROGRAM [ARGUMENT...]
//
// The stops begin once the program has written the text AFTER (so the
// calibration is not stopped), each 20 to 250 ms after the last went on, and
// each lasts 10 to 80 ms; at most STOPS of them. The program's output is
// copied to standard output; after it one line says how many stops the
// program took ("stop-and-go: 12 stops taken"). The exit status is the
// program's, or 128 + N when signal N killed it; 125 when the job could not
// be set up. With STOP_AND_GO_WHILE_STOPPED set, that shell command runs
// during each stop (its output goes to standard output too), before fg.
// STOP_AND_GO_GAP_MS sets the longest time from one stop's fg to the next
// Ctrl+Z (250 unless given; the shortest is 20). With STOP_AND_GO_KEY_AFTER set, once the program
// has written that text the stops end and Enter is typed (for a program that then waits for a key).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "stop-and-go: %s: %s\n", what, std::strerror(errno));
  std::exit(125);
}

void copy_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

/// The job, started on the terminal `slave` in a process group of its own,
/// in the foreground.
pid_t start_job(const char* slave, char** argv) {
  const pid_t job = ::fork();
  if (job < 0) fail("fork");
  if (job == 0) {
    (void)::setpgid(0, 0);
    const int fd = ::open(slave, O_RDWR);
    if (fd < 0) fail("opening the terminal in the job");
    (void)::tcsetpgrp(fd, ::getpid());
    for (int target = 0; target <= 2; ++target) (void)::dup2(fd, target);
    if (fd > 2) (void)::close(fd);
    for (int signal_number : {SIGTTOU, SIGTTIN, SIGTSTP}) (void)::signal(signal_number, SIG_DFL);
    if (::getenv("TERM") == nullptr) (void)::setenv("TERM", "linux", 1);
    ::execvp(argv[0], argv);
    fail("exec");
  }
  (void)::setpgid(job, job);
  return job;
}

/// `command` by /bin/sh, waited for; its output is ours.
void run_while_stopped(const char* command) {
  const pid_t child = ::fork();
  if (child < 0) fail("fork");
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    fail("exec /bin/sh");
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: stop-and-go SEED STOPS AFTER PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 0)));
  const int most_stops = std::atoi(argv[2]);
  const std::string after = argv[3];
  const char* gap = ::getenv("STOP_AND_GO_GAP_MS");
  const int longest_gap = gap != nullptr && std::atoi(gap) > 20 ? std::atoi(gap) : 250;
  const auto between = [&](int low, int high) {
    return Ms(std::uniform_int_distribution<int>(low, high)(random));
  };

  // The shell's part: a session of its own whose controlling terminal is
  // the pseudo-terminal, able to hand the foreground to and fro.
  if (::getpid() == ::getpgrp()) {
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
    }
  }
  if (::setsid() < 0) fail("setsid");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("posix_openpt");
  const char* slave = ::ptsname(master);
  if (slave == nullptr) fail("ptsname");
  const int terminal = ::open(slave, O_RDWR);  // the session's controlling terminal
  if (terminal < 0) fail("opening the terminal");
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  (void)::ioctl(master, TIOCSWINSZ, &size);
  (void)::signal(SIGTTOU, SIG_IGN);

  const pid_t job = start_job(slave, argv + 4);
  (void)::tcsetpgrp(terminal, job);

  enum class State { before, running, stopping, stopped, done } state = State::before;
  std::string seen;
  std::string since_key;  // the output while a key is still to be typed
  const char* key_after = ::getenv("STOP_AND_GO_KEY_AFTER");
  bool key_typed = key_after == nullptr;
  int stops = 0;
  Clock::time_point next = Clock::now();
  int status = 0;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 5) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        copy_out({buffer, static_cast<std::size_t>(n)});
        if (!key_typed) {
          since_key.append(buffer, static_cast<std::size_t>(n));
          if (since_key.find(key_after) != std::string::npos) {
            key_typed = true;
            if (state == State::running) state = State::done;
            (void)!::write(master, "\r", 1);
          } else if (since_key.size() > 4096) {
            since_key.erase(0, since_key.size() - std::strlen(key_after));
          }
        }
        if (state == State::before) {
          seen.append(buffer, static_cast<std::size_t>(n));
          if (seen.find(after) != std::string::npos) {
            state = State::running;
            next = Clock::now() + between(20, longest_gap);
          } else if (seen.size() > 4096) {
            seen.erase(0, seen.size() - after.size());
          }
        }
      }
    }
    const pid_t ended = ::waitpid(job, &status, WNOHANG | WUNTRACED);
    if (ended == job && WIFSTOPPED(status)) {
      ++stops;
      state = State::stopped;
      (void)::tcsetpgrp(terminal, ::getpgrp());  // the shell takes the terminal back
      if (const char* command = ::getenv("STOP_AND_GO_WHILE_STOPPED")) run_while_stopped(command);
      next = Clock::now() + between(10, 80);
      continue;
    }
    if (ended == job) break;
    const Clock::time_point now = Clock::now();
    if (state == State::running && stops < most_stops && now >= next) {
      (void)!::write(master, "\x1a", 1);  // Ctrl+Z typed
      state = State::stopping;
    } else if (state == State::stopped && now >= next) {
      (void)::tcsetpgrp(terminal, job);  // fg
      (void)::kill(-job, SIGCONT);
      state = State::running;
      next = now + between(20, longest_gap);
    }
  }
  // What the program wrote last.
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    copy_out({buffer, static_cast<std::size_t>(n)});
  }
  const std::string told = "\nstop-and-go: " + std::to_string(stops) + " stops taken\n";
  copy_out(told);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

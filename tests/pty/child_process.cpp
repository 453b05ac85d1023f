#include "pty/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lpt::pty {

namespace {

constexpr const char* kPassedThrough[] = {"PATH",         "HOME",          "TMPDIR",
                                          "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

void set_variable(std::vector<std::string>& environment, const std::string& name,
                  const std::optional<std::string>& value) {
  const std::string prefix = name + "=";
  std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
  if (value) environment.push_back(prefix + *value);
}

void write_all_to_stderr(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

std::vector<std::string> child_environment(const ProgramSpec& spec) {
  std::vector<std::string> environment;
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name)) set_variable(environment, name, value);
  }
  if (!std::getenv("PATH")) set_variable(environment, "PATH", "/usr/bin:/bin");
  set_variable(environment, "TERM", "xterm-256color");
  set_variable(environment, "LANG", "C.UTF-8");
  set_variable(environment, "LC_ALL", "C.UTF-8");
  for (const auto& [name, value] : spec.environment) set_variable(environment, name, value);
  return environment;
}

ProgramEnd ProgramEnd::from_wait_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return signaled(WTERMSIG(wait_status));
  return exited(WEXITSTATUS(wait_status));
}

std::string ProgramEnd::describe() const {
  if (kind == Kind::Exited) return "exit status " + std::to_string(value);
  return "killed by signal " + std::to_string(value) + " (" + strsignal(value) + ")";
}

void PrintTo(const ProgramEnd& end, std::ostream* out) { *out << end.describe(); }

PreparedExec::PreparedExec(const ProgramSpec& spec)
    : path_(spec.path), working_directory_(spec.working_directory) {
  argument_storage_.push_back(spec.path);
  argument_storage_.insert(argument_storage_.end(), spec.arguments.begin(), spec.arguments.end());
  environment_storage_ = child_environment(spec);
  for (std::string& argument : argument_storage_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  for (std::string& entry : environment_storage_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

void PreparedExec::exec_in_child() const {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    (void)sigaction(signal_number, &default_action, nullptr);  // SIGKILL/SIGSTOP refuse: fine
  }
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);

  if (!working_directory_.empty() && chdir(working_directory_.c_str()) != 0) {
    write_all_to_stderr("test harness: cannot enter the working directory\n");
    _exit(127);
  }
  execve(path_.c_str(), argv_.data(), envp_.data());
  write_all_to_stderr("test harness: cannot execute ");
  write_all_to_stderr(path_.c_str());
  write_all_to_stderr("\n");
  _exit(127);
}

std::optional<ProgramEnd> reap_if_ended(pid_t pid) {
  int wait_status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid, &wait_status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped < 0) throw_errno("waitpid " + std::to_string(pid));
  if (reaped == 0) return std::nullopt;
  return ProgramEnd::from_wait_status(wait_status);
}

void kill_and_reap(pid_t pid) {
  if (pid <= 0) return;
  (void)kill(pid, SIGKILL);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
}

void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw_errno("pipe2");
  read_end.reset(ends[0]);
  write_end.reset(ends[1]);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lpt::pty

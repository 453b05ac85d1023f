#include "program/system_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/linux/files/case_insensitive_path.h"
#include "platform/linux/files/disk_files.h"
#include "platform/linux/signals/emergency.h"
#include "platform/linux/system/privileges.h"
#include "platform/linux/system/system_clock.h"
#include "platform/linux/terminal/system_terminal.h"
#include "program/port_setting.h"
#include "program/port_setup.h"
#include "program/unit_setting.h"
#include "upload/exit_status.h"

namespace lpt {

namespace {

/// Stands in for a port that cannot be had: its open is refused with why.
class RefusedPort final : public Port {
 public:
  RefusedPort(PlatformError refusal, std::string name)
      : refusal_(std::move(refusal)), name_(std::move(name)) {}
  Status open() override { return refusal_; }
  Status write_data(std::uint8_t) override { return refusal_; }
  Result<std::uint8_t> read_status() override { return refusal_; }
  Status release() override { return {}; }
  std::string describe() const override { return name_; }

 private:
  PlatformError refusal_;
  std::string name_;
};

/// Every path the upload name may open (as typed, upper-cased, or found in
/// another case), for the guard: the run writes none of them.
std::vector<std::string> names_of_the_upload(const std::string& typed, const std::string& tail) {
  std::vector<std::string> names;
  if (tail.empty()) return names;
  names.push_back(typed);
  names.push_back(tail);
  const CaseResolution found = resolve_ignoring_case(tail);
  if (found.outcome == CaseResolution::Outcome::Resolved) names.push_back(found.path);
  return names;
}

}  // namespace

std::optional<int> answer_information_request(int argc, char** argv, const char* program,
                                              const char* usage) {
  if (argc != 2) return std::nullopt;
  const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
  const bool version = std::strcmp(argv[1], "--version") == 0;
  if (!help && !version) return std::nullopt;
  if (help) {
    std::fputs(usage, stdout);
  } else {
    std::printf("%s %s\n", program, LPTSEND_VERSION);
  }
  // The text is the whole answer: one that did not arrive is a failure.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "%s: could not write the %s to standard output: %s\n", program,
               help ? "usage" : "version", std::strerror(error));
  return static_cast<int>(ExitStatus::PlatformFailure);
}

Result<std::unique_ptr<SystemSession>> SystemSession::start(const SessionRequest& request) {
  install_signal_handlers();
  const std::unique_ptr<IdentityCalls> identity = make_system_identity_calls();
  const bool privileged = holds_set_id_privilege(*identity);

  std::unique_ptr<SystemSession> session(new SystemSession());
  session->program_ = request.program;
  session->guard_.protect_terminals();
  for (const std::string& name : names_of_the_upload(request.typed_name, request.command_tail)) {
    session->guard_.protect_file(name);
  }
  if (!request.command_tail.empty()) {
    session->guard_.protect_upload_names(request.typed_name, request.command_tail);
  }
  // Each setting read once; the first refused is the one told, before
  // any port is made.
  const char* const port_text = std::getenv("LPTSEND_PORT");
  Result<PortSetting> setting = parse_port_setting(port_text, std::getenv("LPTSEND_TRACE"));
  const Result<std::int64_t> unit = parse_unit_setting(std::getenv("LPTSEND_UNIT"));
  if (setting.ok() && !unit.ok()) setting = unit.error();
  const PortContext context{request.user, &session->guard_, &session->signals_};
  Result<std::unique_ptr<Port>> made = setting.ok()
                                           ? make_port(setting.value(), context)
                                           : Result<std::unique_ptr<Port>>(setting.error());
  if (made.ok()) {
    session->setting_ = setting.value();
    session->unit_ns_ = unit.value();
    session->port_ = std::move(made.value());
    session->port_name_ = session->port_->describe();
    // Only ioperm may use the privilege, so such a port is taken now; every
    // other port is opened later, as the user.
    if (privileged && setting.value().opens_with_privilege()) {
      if (Status refused = session->port_->open(); !refused.ok()) {
        session->port_ = std::make_unique<RefusedPort>(refused.error(), session->port_name_);
      }
    }
  } else {
    session->port_name_ = port_text && *port_text ? port_text : "the default port";
    session->port_ = std::make_unique<RefusedPort>(made.error(), session->port_name_);
  }
  if (Status failed = give_up_set_id_privilege(*identity); !failed.ok()) return failed.error();

  session->files_ = make_disk_files(request.typed_name);
  Result<std::unique_ptr<Console>> console = make_system_console(session->signals_);
  if (!console.ok()) return console.error();
  session->console_ = std::move(console.value());
  Result<std::unique_ptr<Keyboard>> keyboard = make_system_keyboard(session->signals_);
  if (!keyboard.ok()) return keyboard.error();
  session->keyboard_ = std::move(keyboard.value());
  session->clock_ = make_system_clock();
  session->monotonic_ = make_monotonic_clock();
  session->running_ = make_running_time();
  session->platform_ = std::unique_ptr<Platform>(new Platform{*session->console_,
                                                              *session->keyboard_, *session->clock_,
                                                              *session->files_, session->signals_});
  return session;
}

std::unique_ptr<SystemSession> SystemSession::start_or_explain(const SessionRequest& request) {
  Result<std::unique_ptr<SystemSession>> started = start(request);
  if (started.ok()) return std::move(started.value());
  std::fprintf(stderr, "%s: %s (%s)\n", request.program, error_label(started.error()),
               as_shown_on_screen(started.error().message).c_str());
  return nullptr;
}

Status SystemSession::finish() {
  platform_.reset();
  keyboard_.reset();
  console_.reset();
  if (!port_) return {};
  Status failed = port_->release();
  port_.reset();
  if (!failed.ok()) {
    std::fprintf(stderr, "%s: %s (%s)\n", program_, error_label(failed.error()),
                 as_shown_on_screen(failed.error().message).c_str());
  }
  return failed;
}

SystemSession::~SystemSession() { (void)finish(); }

}  // namespace lpt

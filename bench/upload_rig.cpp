#include "bench/upload_rig.h"

#include <cstdio>
#include <cstdlib>

#include "device/simulated_port.h"
#include "link/bring_up.h"
#include "platform/linux/disk_files.h"
#include "upload/main_sequence.h"
#include "upload/transfer.h"

namespace lpt::bench {

namespace {

template <class Body>
ExitStatus until_run_ends(Body&& body) {
  try {
    body();
  } catch (const RunEnded& ended) {
    return ended.status;
  }
  std::fputs("lptsend-bench: the run did not end\n", stderr);
  std::abort();
}

}  // namespace

UploadRig::UploadRig(const std::string& path, std::int32_t ips_count, bool count_port)
    : disk_(make_disk_files()),
      files_(std::make_unique<CountingFiles>(*disk_)),
      termination_(std::make_unique<Termination>(*files_)),
      signals_(std::make_unique<SystemSignalChecks>(*termination_)),
      clock(ips_count),
      delay(*signals_) {
  Result<std::unique_ptr<PortBackend>> backend = make_simulated_backend("");
  if (!backend.ok()) {
    std::fprintf(stderr, "lptsend-bench: %s\n", backend.error().location.c_str());
    std::abort();
  }
  backend_ = std::move(backend.value());
  // The counting port is made either way, so that counting_port() always
  // has one to give (its counts stay 0 without count_port); only with
  // count_port does it sit in the path and files_ watch it.
  errors_ = std::make_unique<ErrorReport>(console, keyboard, *termination_);
  reporting_port_ = std::make_unique<ReportingPort>(*backend_, *errors_);
  counting_port_ = std::make_unique<CountingPort>(*reporting_port_);
  if (count_port) files_->watch(*counting_port_);
  Port& port = count_port ? static_cast<Port&>(*counting_port_) : *reporting_port_;
  platform_ = std::unique_ptr<Platform>(new Platform{console, keyboard, clock, *files_, port,
                                                     *termination_, *errors_, *signals_, path});
  link_ = std::make_unique<Link>(port, delay);
}

ExitStatus UploadRig::run_upload() {
  return until_run_ends([&] { lpt::run_upload(*platform_, delay, *link_); });
}

void UploadRig::bring_up() { bring_up_link(*platform_, delay, *link_); }

void UploadRig::open_for_transfer() {
  if (Status failed = files_->open_binary(platform_->command_tail)) {
    std::fprintf(stderr, "lptsend-bench: %s\n", failed->location.c_str());
    std::abort();
  }
}

ExitStatus UploadRig::transfer() {
  return until_run_ends([&] { transfer_file(*platform_, delay, *link_); });
}

}  // namespace lpt::bench

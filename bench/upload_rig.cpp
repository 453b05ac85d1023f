#include "bench/upload_rig.h"

#include <cstdio>
#include <cstdlib>

#include "device/sim_options.h"
#include "platform/linux/files/disk_files.h"
#include "platform/linux/system/system_clock.h"
#include "upload/bring_up_screen.h"
#include "upload/main_sequence.h"
#include "upload/transfer.h"

namespace lpt::bench {

namespace {

template <class Body>
ExitStatus until_run_ends(Body&& body) {
  try {
    body();
  } catch (const RunEnded& ended) {
    return static_cast<ExitStatus>(ended.status);
  }
  std::fputs("lptsend-bench: the run did not end\n", stderr);
  std::abort();
}

}  // namespace

UploadRig::UploadRig(const std::string& path, std::int32_t ips_count, bool count_port)
    : disk_(make_disk_files()),
      files_(std::make_unique<CountingFiles>(*disk_)),
      termination_(std::make_unique<Termination>(*files_)),
      signals_(std::make_unique<SystemSignalChecks>()),
      monotonic_(make_monotonic_clock()),
      clock(ips_count),
      delay(*signals_, *monotonic_) {
  // The device LPTSEND_PORT=sim gives: default options, no record.
  device_ = std::make_unique<SimulatedPort>(SimOptions{}, "sim");
  // The counting port is made either way, so that counting_port() always
  // has one to give (its counts stay 0 without count_port); only with
  // count_port does it sit in the path and files_ watch it.
  counting_port_ = std::make_unique<CountingPort>(*device_);
  if (count_port) files_->watch(*counting_port_);
  Port& adapter = count_port ? static_cast<Port&>(*counting_port_) : *device_;
  errors_ = std::make_unique<ErrorReport>(console, keyboard, *termination_);
  link_port_ = std::make_unique<LinkPort>(adapter, *errors_);
  link_ = std::make_unique<Link>(*link_port_, delay);
  platform_ = std::unique_ptr<Platform>(new Platform{console, keyboard, clock, *files_, *signals_});
  run_ = std::unique_ptr<UploadRun>(
      new UploadRun{*platform_, *link_, delay, *termination_, *errors_, path});
}

UploadRig::~UploadRig() {
  // A figure taken on a device that could not be given back is suspect.
  if (Status released = device_->release(); !released.ok()) {
    std::fprintf(stderr, "upload rig: releasing the simulated device: %s\n",
                 released.error().message.c_str());
  }
}

ExitStatus UploadRig::run_upload() {
  return until_run_ends([&] { lpt::run_upload(*run_); });
}

void UploadRig::bring_up() { bring_up_on_screen(*run_); }

void UploadRig::open_for_transfer() {
  if (Status failed = files_->open_binary(run_->command_tail); !failed.ok()) {
    std::fprintf(stderr, "lptsend-bench: %s\n", failed.error().message.c_str());
    std::abort();
  }
}

ExitStatus UploadRig::transfer() {
  return until_run_ends([&] { transfer_file(*run_); });
}

}  // namespace lpt::bench

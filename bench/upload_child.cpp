// lptsend-bench-upload PATH IPS_COUNT [--plain]: one whole run of the
// program logic, uploading PATH to the simulated device with a calibration
// of IPS_COUNT polls, in a process of its own so that its peak memory can be
// taken. --plain leaves the segments and references out (for profiling,
// e.g. under valgrind --tool=callgrind).
//
// The transfer is cut into 64 equal segments. Before each, the same thread
// times a fixed reference: kReferenceExchanges exchanges on a second link of
// its own. A segment and the reference before it run within milliseconds on
// the same core, so their ratio holds while a shared machine's speed comes
// and goes; comparing the ratio across file sizes shows how the cost grows.
//
// Prints one line of key=value figures:
//   status      how the run ended (0 completed)
//   bytes       the file's length
//   writes, reads   port accesses of the transfer
//   byte_reads, length_calls   read_next_byte and file_length calls
//   console_calls, key_polls, clock_reads   the other services, same span
//   segment_ps  median over the segments of the CPU time a byte, in ps
//   reference_ps  median over the references of the time an exchange, in ps
//   ratio_ppm   median of segment / reference, in millionths

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "bench/upload_rig.h"

namespace {

constexpr std::size_t kSegments = 64;
constexpr int kReferenceExchanges = 8192;

struct Mark {
  std::int64_t reference_start = 0;  // thread CPU time, ns
  std::int64_t reference_end = 0;
};

long long ps(double ns) { return static_cast<long long>(ns * 1000.0); }

}  // namespace

int main(int argc, char** argv) {
  using namespace lpt::bench;
  const bool plain = argc == 4 && std::string(argv[3]) == "--plain";
  if (argc != 3 && !plain) {
    std::fputs("usage: lptsend-bench-upload PATH IPS_COUNT [--plain]\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  const auto ips_count = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    std::perror(path.c_str());
    return 2;
  }

  UploadRig rig(path, ips_count, true);
  // Made before anything is measured, so that every size carries it alike.
  UploadRig reference("", 0, false);
  const std::int16_t reference_byte = 0x5A;

  const std::int64_t segment =
      std::max<std::int64_t>(1, (status.st_size + 1) / static_cast<std::int64_t>(kSegments));
  std::array<Mark, kSegments + 2> marks{};
  std::size_t mark_count = 0;
  auto take_mark = [&] {
    if (mark_count == marks.size()) return;
    Mark& mark = marks[mark_count++];
    mark.reference_start = thread_cpu_ns();
    for (int i = 0; i < kReferenceExchanges; ++i) {
      (void)reference.link().exchange_byte(reference_byte);
    }
    mark.reference_end = thread_cpu_ns();
  };

  std::int64_t console_at_open = 0;
  std::int64_t polls_at_open = 0;
  std::int64_t clock_at_open = 0;
  rig.files().on_open_binary = [&] {
    console_at_open = rig.console.calls;
    polls_at_open = rig.keyboard.polls;
    clock_at_open = rig.clock.readings;
    if (!plain) rig.files().mark_every(segment, take_mark);
  };
  const lpt::ExitStatus ended = rig.run_upload();

  std::vector<double> segment_ns, reference_ns, ratios;
  for (std::size_t i = 0; i + 1 < mark_count; ++i) {
    const double byte = static_cast<double>(marks[i + 1].reference_start - marks[i].reference_end) /
                        static_cast<double>(segment);
    const double exchange = static_cast<double>(marks[i].reference_end - marks[i].reference_start) /
                            kReferenceExchanges;
    segment_ns.push_back(byte);
    reference_ns.push_back(exchange);
    ratios.push_back(byte / exchange);
  }

  const std::int64_t writes = rig.counting_port().writes - rig.files().writes_at_open;
  const std::int64_t reads = rig.counting_port().reads - rig.files().reads_at_open;
  std::printf(
      "status=%d bytes=%lld writes=%lld reads=%lld byte_reads=%lld "
      "length_calls=%lld console_calls=%lld key_polls=%lld clock_reads=%lld segment_ps=%lld "
      "reference_ps=%lld ratio_ppm=%lld\n",
      static_cast<int>(ended), static_cast<long long>(status.st_size),
      static_cast<long long>(writes), static_cast<long long>(reads),
      static_cast<long long>(rig.files().byte_reads),
      static_cast<long long>(rig.files().length_calls),
      static_cast<long long>(rig.console.calls - console_at_open),
      static_cast<long long>(rig.keyboard.polls - polls_at_open),
      static_cast<long long>(rig.clock.readings - clock_at_open), ps(median(segment_ns)),
      ps(median(reference_ns)), static_cast<long long>(median(ratios) * 1e6));
  return 0;
}

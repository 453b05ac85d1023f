#pragma once
// The figures that need processes of their own: peak memory and scale
// (one upload per process), and system calls (under strace).

#include <cstdint>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/scratch_files.h"

namespace lpt::bench {

struct ProcessFigureSetup {
  /// lptsend-bench-upload and the real lptsend program.
  std::string upload_helper;
  std::string program;
  /// The largest file of the scale figure. 256 MiB by default: at about
  /// 0.4 us a byte at ips_count 0 a 1 GiB upload takes seven minutes or
  /// more; --largest=1073741824 asks for it.
  std::int64_t largest_file = std::int64_t{256} << 20;
  /// Whether to count system calls with strace.
  bool count_system_calls = true;
};

inline constexpr std::int64_t kKiB = 1024;

/// Progress points of an N-byte file: the steps k <= N with k mod 256 = 255.
inline std::int64_t progress_points(std::int64_t bytes) { return (bytes + 1) / 256; }

/// The helper's command for one upload of the file at `path` at ips_count 0.
inline std::vector<std::string> upload_command(const ProcessFigureSetup& setup,
                                               const std::string& path) {
  return {setup.upload_helper, path, "0"};
}

/// Figures 4 (platform calls per byte, with counting stand-ins), 5 and 6,
/// from uploads of sparse files at ips_count 0 in processes of their own.
void add_upload_figures(ScratchDir& scratch, const ProcessFigureSetup& setup,
                        std::vector<Figure>& figures);

/// Figure 4's system calls: the helper at ips_count 0 and the real program
/// against LPTSEND_PORT=sim, each on two sizes, the difference per byte.
void add_system_call_figures(ScratchDir& scratch, const ProcessFigureSetup& setup,
                             std::vector<Figure>& figures);

}  // namespace lpt::bench

#pragma once
// The GPIO character device without a kernel: chips by path with named
// lines, requests that hold their lines (a line in use is refused with
// EBUSY, as the kernel does), any call made to fail with an errno value,
// and every call logged.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/gpio/gpio_calls.h"

namespace lpt::testing {

class FakeGpioCalls final : public GpioCalls {
 public:
  struct Line {
    std::string name;
    /// Someone else's: the line is in use.
    std::string consumer;
  };
  struct Chip {
    std::string label;
    std::vector<Line> lines;
    /// open() of this chip fails with it; 0: opens.
    int open_error = 0;
  };
  /// Shared with the test, which keeps it after the port took the calls.
  struct State {
    std::map<std::string, Chip> chips;  // by path, listed in this order
    /// errno value per call: "open", "chip_info", "line_info",
    /// "request outputs", "request input", "set", "get", "chip_paths";
    /// absent: success.
    std::map<std::string, int> fail;
    std::vector<std::string> log;
    /// Every request made (refused ones too), as asked.
    std::vector<GpioLineRequest> requests;
    /// The bits of every SET_VALUES, in order.
    std::vector<std::uint64_t> sets;
    /// What GET_VALUES returns.
    std::uint64_t input = 0;
    /// What the chips' device files are, for the permission advice.
    DeviceNode node{true, S_IFCHR | 0660, 254, "root", "gpio"};
    int open_fds = 0;
  };

  explicit FakeGpioCalls(State& state) : s_(state) {}

  int open(const std::string& path, int& fd) override {
    s_.log.push_back("open " + path);
    if (int e = failure("open")) return e;
    const auto chip = s_.chips.find(path);
    if (chip == s_.chips.end()) return ENOENT;
    if (chip->second.open_error) return chip->second.open_error;
    fd = next_fd_++;
    fds_[fd] = {path, 0, ""};
    ++s_.open_fds;
    return 0;
  }

  int chip_info(int chip_fd, GpioChipInfo& info) override {
    s_.log.push_back("chip_info");
    if (int e = failure("chip_info")) return e;
    const Chip& chip = chip_of(chip_fd);
    info = {fds_[chip_fd].path.substr(5), chip.label, static_cast<unsigned>(chip.lines.size())};
    return 0;
  }

  int line_info(int chip_fd, unsigned offset, GpioLineInfo& info) override {
    s_.log.push_back("line_info " + std::to_string(offset));
    if (int e = failure("line_info")) return e;
    const Chip& chip = chip_of(chip_fd);
    if (offset >= chip.lines.size()) return EINVAL;
    const Line& line = chip.lines[offset];
    info = {line.name, line.consumer, !line.consumer.empty()};
    return 0;
  }

  int request_lines(int chip_fd, const GpioLineRequest& request, int& line_fd) noexcept override {
    const std::string kind = request.output ? "outputs" : "input";
    std::string entry = "request " + kind;
    for (std::size_t i = 0; i < request.count; ++i) {
      entry += (i ? "," : " ") + std::to_string(request.offsets[i]);
    }
    s_.log.push_back(entry);
    s_.requests.push_back(request);
    if (int e = failure("request " + kind)) return e;
    Chip& chip = chip_of(chip_fd);
    for (std::size_t i = 0; i < request.count; ++i) {
      if (request.offsets[i] >= chip.lines.size()) return EINVAL;
      if (!chip.lines[request.offsets[i]].consumer.empty()) return EBUSY;
    }
    for (std::size_t i = 0; i < request.count; ++i) {
      chip.lines[request.offsets[i]].consumer = request.consumer;
    }
    line_fd = next_fd_++;
    fds_[line_fd] = {fds_[chip_fd].path, request.count, kind};
    for (std::size_t i = 0; i < request.count; ++i) fds_[line_fd].offsets[i] = request.offsets[i];
    ++s_.open_fds;
    return 0;
  }

  int set_values(int line_fd, std::uint64_t bits, std::uint64_t mask) noexcept override {
    s_.log.push_back("set " + std::to_string(bits) + " of " + std::to_string(mask) + " on " +
                     fds_[line_fd].kind);
    if (int e = failure("set")) return e;
    s_.sets.push_back(bits);
    return 0;
  }

  int get_values(int line_fd, std::uint64_t mask, std::uint64_t& bits) override {
    s_.log.push_back("get " + std::to_string(mask) + " on " + fds_[line_fd].kind);
    if (int e = failure("get")) return e;
    bits = s_.input & mask;
    return 0;
  }

  int close(int fd) noexcept override {
    const Descriptor& closed = fds_[fd];
    s_.log.push_back("close " + (closed.kind.empty() ? closed.path : closed.kind));
    // A closed request gives its lines back.
    Chip& chip = s_.chips[closed.path];
    for (std::size_t i = 0; i < closed.count; ++i) chip.lines[closed.offsets[i]].consumer.clear();
    fds_.erase(fd);
    --s_.open_fds;
    return 0;
  }

  int chip_paths(std::vector<std::string>& paths) override {
    s_.log.push_back("chip_paths");
    if (int e = failure("chip_paths")) return e;
    paths.clear();
    for (const auto& [path, chip] : s_.chips) paths.push_back(path);
    return 0;
  }

  DeviceNode device_node(const std::string&) override { return s_.node; }

 private:
  struct Descriptor {
    std::string path;
    std::size_t count = 0;  // lines of a request; 0 for a chip
    std::string kind;       // "outputs", "input"; "" for a chip
    unsigned offsets[GpioLineRequest::kMaxLines] = {};
  };

  int failure(const std::string& name) const {
    const auto it = s_.fail.find(name);
    return it == s_.fail.end() ? 0 : it->second;
  }
  Chip& chip_of(int fd) { return s_.chips[fds_[fd].path]; }

  State& s_;
  std::map<int, Descriptor> fds_;
  int next_fd_ = 10;
};

/// A chip like the QEMU test's: "lptsend-test", lines OUT, CLOCK, IN and
/// SPARE3 to SPARE7, SPARE5 held by "lptsend-test-holder".
inline FakeGpioCalls::Chip test_chip() {
  FakeGpioCalls::Chip chip{"lptsend-test", {}, 0};
  for (const char* name :
       {"OUT", "CLOCK", "IN", "SPARE3", "SPARE4", "SPARE5", "SPARE6", "SPARE7"}) {
    chip.lines.push_back({name, ""});
  }
  chip.lines[5].consumer = "lptsend-test-holder";
  return chip;
}

}  // namespace lpt::testing

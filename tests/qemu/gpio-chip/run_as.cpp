// run-as UID GID PROGRAM [ARG...]: runs PROGRAM as that user and group, with
// no supplementary groups (the guest of scripts/qemu-gpio-test has no user
// database and busybox there has no applet for it). Needs root. Exit status
// 127 when a step fails (message on stderr), else PROGRAM's.
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* doing, const char* what) {
  std::fprintf(stderr, "run-as: %s %s: %s (%s)\n", doing, what, std::strerror(errno),
               strerrorname_np(errno));
  std::exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run-as UID GID PROGRAM [ARG...]\n");
    return 2;
  }
  const auto uid = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
  const auto gid = static_cast<gid_t>(std::strtoul(argv[2], nullptr, 10));
  // The groups first: once the user is changed they can no longer be.
  if (setgroups(0, nullptr) != 0) fail("clearing the supplementary groups for", argv[3]);
  if (setgid(gid) != 0) fail("setgid to", argv[2]);
  if (setuid(uid) != 0) fail("setuid to", argv[1]);
  execvp(argv[3], argv + 3);
  fail("running", argv[3]);
}

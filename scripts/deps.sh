# shellcheck shell=bash disable=SC2034
# Shared by the scripts: makes sure the Debian packages the build needs are
# installed. Source it, then call `ensure_packages PKG...`. Sourcing it (or
# running it) prints nothing and installs nothing.

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -print -quit 2>/dev/null)" ]; then
    apt-get update
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
}

# A Release build of the two programs (README's apt-get line is this list).
# libftdi1-dev: the FTDI adapter (LPTSEND_PORT=ftdi); without it the build refuses ftdi:.
RELEASE_PACKAGES=(cmake make g++ pkg-config libncurses-dev libftdi1-dev)
# The tests and benchmarks besides: GoogleTest, Google Benchmark, libvterm for
# the terminal tests, groff for the manual pages' check, python3 for the scripts'.
# libsimavr-dev, libelf-dev: the co-simulation adapter (LPTSEND_PORT=avr:, GPL-3: see
# LICENSE, so not in the release build); gcc-avr, avr-libc, binutils-avr build the
# reference firmware its tests run.
AVR_PACKAGES=(gcc-avr avr-libc binutils-avr simavr libsimavr-dev libelf-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev groff-base python3 "${AVR_PACKAGES[@]}")
BUILD_PACKAGES=("${RELEASE_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
# scripts/test's checks: clang-format, clang-tidy (run-clang-tidy) and the
# scripts' own checker, shellcheck.
CHECK_PACKAGES=(clang-format clang-tidy shellcheck git)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# The FTDI fixture under QEMU (scripts/qemu-ftdi-test): libftdi for the fake's
# client, depmod for the kernel's modules.dep.
QEMU_FTDI_PACKAGES=(libftdi1-dev qemu-system-x86 busybox-static cpio kmod)
# The Debian package (scripts/package) and its checks.
PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian)

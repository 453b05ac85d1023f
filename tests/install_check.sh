#!/usr/bin/env bash
# The CMake install of BUILD_DIR: under a prefix udev does not read, the
# install says where the udev rules went and how to move them; under /usr it
# says nothing of them; the uninstall target removes every file installed.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
# A real install's manifest in this build directory is put back at the end,
# so that its uninstall still removes what it installed.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$scratch/manifest.saved"
restore() {
  if [ -f "$scratch/manifest.saved" ]; then cp "$scratch/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/local" >"$scratch/local.log" 2>&1
grep -q "udev rules went to $scratch/local/lib/udev/rules.d, which udev does not read" \
  "$scratch/local.log" || fail "no note of the udev rules: $(cat "$scratch/local.log")"
[ -f "$scratch/local/lib/udev/rules.d/60-lptsend-gpio.rules" ] || fail "no GPIO rule installed"
[ -x "$scratch/local/bin/lptsend" ] || fail "no lptsend installed"

# Under /usr the rules land where udev reads them (a staged copy, so DESTDIR).
DESTDIR="$scratch/staged" cmake --install "$build" --prefix /usr >"$scratch/usr.log" 2>&1
if grep -q "udev does not read" "$scratch/usr.log"; then fail "a note under /usr"; fi
[ -f "$scratch/staged/usr/lib/udev/rules.d/60-lptsend-ftdi.rules" ] || fail "rules not in /usr/lib/udev"

# The manifest is now the staged install's: uninstall it, then the other.
DESTDIR="$scratch/staged" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$scratch/staged" -type f)
[ -z "$left" ] || fail "the uninstall left: $left"

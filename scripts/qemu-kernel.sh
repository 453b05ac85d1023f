# shellcheck shell=bash
# VMLINUZ, MODULES and KERNEL_HEADERS are read by the scripts that source this.
# shellcheck disable=SC2034
# Shared by the QEMU scripts: Debian's current kernel image, unpacked without
# installing it. Source it (after scripts/deps.sh), then call
# `fetch_debian_kernel WORKDIR`; it sets KERNEL_PACKAGE, VMLINUZ (the kernel
# image) and MODULES (its /lib/modules/VERSION directory). The unpacked
# package is kept in WORKDIR/kernel/ for the next run; the QEMU scripts share
# one WORKDIR, build-qemu-kernel/, so the kernel is fetched once for all.
# `fetch_debian_kernel_headers WORKDIR` (after fetch_debian_kernel) sets
# KERNEL_HEADERS, the directory to build out-of-tree modules against
# (make -C "$KERNEL_HEADERS" M=DIR modules), kept in WORKDIR/headers/.

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

fetch_debian_kernel() {
  local work=$1
  KERNEL_PACKAGE=$(kernel_package)
  if [ -z "$KERNEL_PACKAGE" ]; then
    apt-get update >/dev/null
    KERNEL_PACKAGE=$(kernel_package)
  fi
  [ -n "$KERNEL_PACKAGE" ] || { echo "FAIL kernel: no linux-image package found by apt-cache" >&2; exit 1; }
  local kernel_dir=$work/kernel/$KERNEL_PACKAGE
  if [ ! -f "$kernel_dir/ready" ]; then
    printf '== fetching %s\n' "$KERNEL_PACKAGE"
    rm -rf "$kernel_dir" && mkdir -p "$kernel_dir"
    (cd "$kernel_dir" && apt-get download "$KERNEL_PACKAGE" >/dev/null 2>&1) ||
      { echo "FAIL kernel: apt-get download $KERNEL_PACKAGE failed" >&2; exit 1; }
    dpkg-deb -x "$kernel_dir"/*.deb "$kernel_dir/root"
    rm -f "$kernel_dir"/*.deb
    touch "$kernel_dir/ready"
    # An older kernel unpacked before is not needed any more.
    find "$work/kernel" -mindepth 1 -maxdepth 1 ! -name "$KERNEL_PACKAGE" -exec rm -rf {} +
  fi
  # A Debian package's file names: no blanks or newlines.
  # shellcheck disable=SC2012
  VMLINUZ=$(ls "$kernel_dir"/root/boot/vmlinuz-* | head -n 1)
  # shellcheck disable=SC2012
  MODULES=$(ls -d "$kernel_dir"/root/lib/modules/* | head -n 1)
}

# Fails the run unless every module named (paths below MODULES/kernel/) is
# there uncompressed.
require_kernel_modules() {
  local module
  for module in "$@"; do
    [ -f "$MODULES/kernel/$module" ] ||
      { echo "FAIL kernel: $module missing from $KERNEL_PACKAGE (compressed modules?)" >&2; exit 1; }
  done
}

# The build tree for out-of-tree modules of the kernel fetch_debian_kernel
# unpacked: linux-headers-RELEASE, linux-headers-RELEASE-common and
# linux-kbuild-MAJOR.MINOR of one version, unpacked without installing. The
# flavour's Makefile includes the common one by its /usr/src path; that line
# is pointed at the unpacked copy (the other links inside are relative).
fetch_debian_kernel_headers() {
  local work=$1
  local release=${KERNEL_PACKAGE#linux-image-}
  local common=${release%-*}-common
  local major
  major=$(printf '%s' "$release" | cut -d. -f1-2)
  local headers_dir=$work/headers/$release
  if [ ! -f "$headers_dir/ready" ]; then
    printf '== fetching the headers of %s\n' "$release"
    rm -rf "$headers_dir" && mkdir -p "$headers_dir"
    (cd "$headers_dir" && apt-get download "linux-headers-$release" >/dev/null 2>&1) ||
      { echo "FAIL headers: apt-get download linux-headers-$release failed" >&2; exit 1; }
    local version
    version=$(dpkg-deb -f "$headers_dir"/linux-headers-"$release"_*.deb Version)
    (cd "$headers_dir" && apt-get download "linux-headers-$common=$version" \
      "linux-kbuild-$major=$version" >/dev/null 2>&1) ||
      { echo "FAIL headers: apt-get download linux-headers-$common=$version linux-kbuild-$major=$version failed" >&2; exit 1; }
    local deb
    for deb in "$headers_dir"/*.deb; do
      dpkg-deb -x "$deb" "$headers_dir/root"
    done
    rm -f "$headers_dir"/*.deb
    sed -i "s|^include /usr/src/|include $headers_dir/root/usr/src/|" \
      "$headers_dir/root/usr/src/linux-headers-$release/Makefile"
    grep -q "^include $headers_dir/root/usr/src/linux-headers-$common/Makefile" \
      "$headers_dir/root/usr/src/linux-headers-$release/Makefile" ||
      { echo "FAIL headers: linux-headers-$release's Makefile does not include the common one" >&2; exit 1; }
    touch "$headers_dir/ready"
    find "$work/headers" -mindepth 1 -maxdepth 1 ! -name "$release" -exec rm -rf {} +
  fi
  KERNEL_HEADERS=$headers_dir/root/usr/src/linux-headers-$release
}

# Prints the paths (below MODULES) of the modules named (e.g. dummy_hcd
# usb_f_fs) and of every module they need, one per line, each after the
# modules it needs, as MODULES/modules.dep gives them. Debian's package
# ships no modules.dep, so depmod (kmod) makes it first. Fails the run
# when a module is not in the package.
kernel_modules_with_dependencies() {
  local dep_file=$MODULES/modules.dep
  if [ ! -f "$dep_file" ]; then
    local version=${MODULES##*/}
    local root=${MODULES%/lib/modules/*}
    depmod -b "$root" "$version" ||
      { echo "FAIL kernel: depmod -b $root $version failed (is kmod installed?)" >&2; exit 1; }
  fi
  awk -v wanted="$*" '
    function name_of(path,    n) { n = path; sub(/.*\//, "", n); sub(/\.ko.*$/, "", n); gsub(/-/, "_", n); return n }
    function visit(n,    count, parts, i) {
      if (n in done) return
      done[n] = 1
      count = split(needs[n], parts, " ")
      for (i = count; i >= 1; i--) visit(name_of(parts[i]))
      print path[n]
    }
    { p = $1; sub(/:$/, "", p); n = name_of(p); path[n] = p; d = $0; sub(/^[^:]*:[ ]*/, "", d); needs[n] = d }
    END {
      count = split(wanted, names, " ")
      for (i = 1; i <= count; i++) {
        n = names[i]; gsub(/-/, "_", n)
        if (!(n in path)) { print "FAIL kernel: module " names[i] " not in modules.dep" > "/dev/stderr"; exit 1 }
        visit(n)
      }
    }' "$dep_file" || exit 1
}

# lptsend and lptsend-probe linked statically, for a guest without shared
# libraries, in the build tree DIR (the QEMU scripts share one,
# build-qemu-static/, so the second builds nothing; the build's output is
# DIR/build.log). Fails the run when they cannot be built or are not static.
build_static_programs() {
  local dir=$1
  local log=$dir/build.log
  mkdir -p "$dir"
  local static_tinfo
  static_tinfo=$(find /usr/lib /lib -name 'libtinfo.a' -print -quit 2>/dev/null || true)
  [ -n "$static_tinfo" ] || { echo "FAIL build: libtinfo.a not found (libncurses-dev)" >&2; exit 1; }
  {
    cmake -S . -B "$dir" -DLPTSEND_STATIC=ON -DLPTSEND_FTDI=OFF -DLPTSEND_TESTS=OFF -DLPTSEND_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$dir" -j "$(nproc)" --target lptsend lptsend-probe
  } >"$log" 2>&1 || { cat "$log" >&2; echo "FAIL build: lptsend, statically" >&2; exit 1; }
  local program
  for program in lptsend lptsend-probe; do
    if readelf -l "$dir/$program" | grep -q INTERP; then
      echo "FAIL build: $program is not statically linked" >&2
      exit 1
    fi
  done
}

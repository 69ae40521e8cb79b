#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build, the programs and the tests
# need (Clang and its sanitizer and libFuzzer runtime for the fuzz preset;
# CLI11 and help2man for the talvo program and its man page; gzip for the
# man pages, the packages' changelogs and the package test's look into the
# man page; dpkg-dev (dpkg-shlibdeps) for the packages' library
# dependencies and lintian, Debian's checker of packages, for the package
# test; Python's headers, NumPy, pybind11
# and pytest for the Python module and its tests; GTK's SVG image loader,
# without which the theme's check marks do not load and GTK warns; the
# AArch64 cross compiler and qemu-user for the cross test, which builds the
# model for AArch64 and runs it there),
# skipping those already
# installed. Runs apt as root, or through sudo.
#   scripts/install_deps.sh peers   also the peers that scripts/bench.sh peers
#                                   times against: PyTorch, and NumPy's
#                                   OpenBLAS (the test suite needs neither)
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev libglu1-mesa-dev libx11-dev libxtst-dev
  xvfb xauth xdotool x11-utils imagemagick
  libfann-dev libfann-doc
  libcli11-dev help2man gzip
  dpkg-dev lintian
  desktop-file-utils python3
  librsvg2-common
  python3-dev python3-numpy python3-pytest pybind11-dev
  g++-aarch64-linux-gnu qemu-user
)
if [ "${1:-}" = peers ]; then
  packages+=(python3-torch libopenblas0-openmp)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

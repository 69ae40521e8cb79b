#!/usr/bin/env bash
# The model's bits on AArch64, under qemu-user, against this processor's.
#   cross_bits_test.sh build CMAKE SOURCE_DIR CROSS_BUILD_DIR GENERATOR [CCACHE]
#     configures and builds network_bits for AArch64 with
#     cmake/toolchains/aarch64-linux-gnu.cmake, the model alone
#     (TALVO_MODEL_ONLY), through CCACHE when given;
#   cross_bits_test.sh compare CROSS_PROGRAM NATIVE_PROGRAM
#     checks that CROSS_PROGRAM is an AArch64 executable, runs it under
#     qemu-aarch64 and NATIVE_PROGRAM here, each under every kernel it
#     lists (--kernels), and requires the same bytes from every run.
# A missing cross compiler or qemu is a failure naming the package to
# install, never a skip.
set -euo pipefail

sysroot=/usr/aarch64-linux-gnu
install_hint="install it with scripts/install_deps.sh (Debian: apt-get install g++-aarch64-linux-gnu qemu-user)"

require_tool() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 not found: $install_hint" >&2; exit 1; }
}

build() {
  local cmake=$1 source=$2 dir=$3 generator=$4 ccache=${5:-}
  require_tool aarch64-linux-gnu-g++
  local launcher=()
  [ -n "$ccache" ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$ccache")
  # A tree whose configuration failed is made afresh the next time.
  "$cmake" -S "$source" -B "$dir" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTALVO_MODEL_ONLY=ON "${launcher[@]}" ||
    { rm -rf "$dir"; echo "FAIL: the AArch64 build did not configure" >&2; exit 1; }
  local jobs
  jobs=$(nproc)
  [ "$jobs" -gt 4 ] && jobs=4
  "$cmake" --build "$dir" --target network_bits --parallel "$jobs"
}

# The ELF header's machine field (bytes 18..19, little-endian for both
# processors here): 183 is AArch64, 62 x86-64.
elf_machine() {
  [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ] || { echo none; return; }
  od -An -tu2 -j18 -N2 "$1" | tr -d ' '
}

# The first line at which files $2 and $4 differ, each named by $1 and $3,
# with the heading of the section it is in.
first_difference() {
  awk -v one="$1" -v other="$4" -v two="$3" '
    /^#/ { heading = $0 }
    {
      if ((getline line < other) <= 0) line = "(no more lines)"
      if (line != $0) {
        printf "first difference at line %d, under \"%s\":\n  %s: %s\n  %s: %s\n", NR, heading, one, $0, two, line
        found = 1
        exit
      }
    }
    END {
      if (!found && (getline line < other) > 0)
        printf "first difference at line %d:\n  %s: (no more lines)\n  %s: %s\n", NR + 1, one, two, line
    }' "$2"
}

# Runs "$@" into file $1, failing unless it exits 0 and ends with "# end".
run_into() {
  local output=$1
  shift
  "$@" >"$output" || { echo "FAIL: $* exited with status $?" >&2; exit 1; }
  [ "$(tail -n 1 "$output")" = "# end" ] || { echo "FAIL: $* stopped short" >&2; exit 1; }
}

# Runs the program "$@" under each kernel it lists (--kernels), named by
# label $1; the first run becomes the reference, and every other must
# print its bytes. Sets status to 1 at a difference.
check_kernels() {
  local label=$1 kernels
  shift
  kernels=$("$@" --kernels)
  [ -n "$kernels" ] || { echo "FAIL: $* lists no kernels" >&2; exit 1; }
  for kernel in $kernels; do
    local output="$scratch/$label-$kernel"
    run_into "$output" env TALVO_KERNEL="$kernel" "$@"
    if [ -z "$reference" ]; then
      reference=$output
      echo "$label $kernel: $(wc -l <"$output") lines, the reference"
    elif cmp -s "$reference" "$output"; then
      echo "$label $kernel: the same bytes"
    else
      echo "FAIL: $label $kernel differs from $(basename "$reference")" >&2
      first_difference "$(basename "$reference")" "$reference" "$label-$kernel" "$output" >&2
      status=1
    fi
  done
}

compare() {
  local cross=$1 native=$2
  require_tool qemu-aarch64
  [ -d "$sysroot" ] || { echo "FAIL: no $sysroot: $install_hint" >&2; exit 1; }
  [ -x "$cross" ] || { echo "FAIL: no AArch64 program $cross (did cross.aarch64_build run?)" >&2; exit 1; }
  local machine
  machine=$(elf_machine "$cross")
  [ "$machine" = 183 ] || { echo "FAIL: $cross is not an AArch64 executable (ELF machine $machine)" >&2; exit 1; }

  scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-cross.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  # Each program under each of its kernels, against the AArch64 program
  # under its first.
  local reference="" status=0
  check_kernels "aarch64" qemu-aarch64 -L "$sysroot" "$cross"
  check_kernels "native" "$native"
  return $status
}

case ${1:-} in
  build) shift; build "$@" ;;
  compare) shift; compare "$@" ;;
  *)
    echo "usage: $0 build CMAKE SOURCE_DIR CROSS_BUILD_DIR GENERATOR [CCACHE]" >&2
    echo "       $0 compare CROSS_PROGRAM NATIVE_PROGRAM" >&2
    exit 2 ;;
esac

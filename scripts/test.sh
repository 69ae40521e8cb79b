#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, under a
# private Xvfb server when there is no display:
#   1. the release build's tests, among them the soaks of the programs
#      under random user actions (ctest label soak, TALVO_SOAK_SECONDS);
#   2. the lab's tests (ctest label lab) built with ThreadSanitizer (tsan
#      preset, which builds only those tests and what they link), so that
#      every moment the window and the training thread share runs under it;
#   3. the same tests as in 1 built with AddressSanitizer and UBSan (asan
#      preset), the soaks for a shorter time, the benchmarks' smoke runs
#      left to step 1;
#   4. the fuzzers of the model and of its network and data files, each
#      for TALVO_FUZZ_RUNS runs within about TALVO_FUZZ_SECONDS shared
#      among them (60 by default; scripts/fuzz.sh says how).
# `scripts/test.sh quick` stops after step 1. Each ctest runs as many tests
# at once as there are cores; those of the display one at a time (see
# tests/CMakeLists.txt).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# A stage's heading, with the time since the script began.
stage() { printf '\n=== %s (at %d min %02d s)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }
jobs="$(nproc)"

stage "Set-up and release build"
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

# Runs a command with an X display, starting Xvfb when there is none. The
# server must not reset when its last client goes: a program started while
# it resets (one test ending just as the next begins) finds no display.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
  fi
}

stage "Release tests"
with_display ctest --preset release --parallel "$jobs"
[ "${1:-}" = quick ] && exit 0

stage "ThreadSanitizer build and the lab's tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "$jobs"
with_display ctest --preset tsan --parallel "$jobs"

stage "Sanitizer build and tests, fuzzing alongside"
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs" \
  --target model_fuzzer network_file_fuzzer fann_network_fuzzer data_file_fuzzer
# The fuzzers run beside the sanitized tests, sharing the cores with them.
fuzz_log="$(mktemp)"
trap 'rm -f "$fuzz_log"' EXIT
scripts/fuzz.sh "${TALVO_FUZZ_SECONDS:-60}" >"$fuzz_log" 2>&1 &
fuzzer=$!
tests_status=0
with_display ctest --preset asan --parallel "$jobs" || tests_status=$?
fuzz_status=0
wait "$fuzzer" || fuzz_status=$?

stage "Fuzzing"
grep -v '^#' "$fuzz_log" | tail -n 25
[ "$tests_status" -eq 0 ] || { echo "sanitizer tests failed" >&2; exit "$tests_status"; }
[ "$fuzz_status" -eq 0 ] || { echo "a fuzzer found a fault (log above)" >&2; exit "$fuzz_status"; }
stage "Done"

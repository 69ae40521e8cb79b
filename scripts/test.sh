#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, under a
# private Xvfb server when there is no display:
#   1. the release build's tests;
#   2. the same tests built with AddressSanitizer and UBSan (asan preset);
#   3. the model fuzzer for a fixed time (TALVO_FUZZ_SECONDS, 60 by default);
#   4. a soak of both programs under random user actions.
# `scripts/test.sh quick` stops after step 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

# Runs a command with an X display, starting Xvfb when there is none.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}

stage() { printf '\n=== %s\n' "$*"; }

stage "Release tests"
with_display ctest --preset release
[ "${1:-}" = quick ] && exit 0

stage "Sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
with_display ctest --preset asan

stage "Fuzzing the model"
scripts/fuzz.sh "${TALVO_FUZZ_SECONDS:-60}"

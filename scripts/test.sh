#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; under a
# private Xvfb server when there is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

export GDK_BACKEND=x11
cd "$root"
run_ctest=(ctest --preset release)
if [ -n "${DISPLAY:-}" ]; then
  "${run_ctest[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run_ctest[@]}"
fi

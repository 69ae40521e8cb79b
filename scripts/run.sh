#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator, or the viewer
# when called as `scripts/run.sh viewer`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-simulator}"
case "$program" in
  simulator|viewer) ;;
  *) echo "usage: $0 [simulator|viewer]" >&2; exit 2 ;;
esac

"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

binary="$root/build/release/app/$program/$program"
if [ ! -x "$binary" ]; then
  echo "Built the model library; the $program program is not part of this build yet."
  exit 0
fi
exec "$binary"

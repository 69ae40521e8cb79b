#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator, or the viewer
# when called as `scripts/run.sh viewer`, or Talvo Lab as `scripts/run.sh
# talvo-lab [NET] [DATA]` (further arguments go to the program). With no
# display (DISPLAY unset) it starts the program under a private Xvfb server
# instead, waits for its main window, saves a screenshot PNG in a temporary
# directory, says where, and ends the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-simulator}"
case "$program" in
  simulator) title="Talvo Simulator" ;;
  viewer) title="Orbelt OpenGL Demo" ;;
  talvo-lab) title="Talvo Lab" ;;
  *) echo "usage: $0 [simulator|viewer|talvo-lab [NET] [DATA]]" >&2; exit 2 ;;
esac
shift || true

"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

# Each program's directory is its name without the package's prefix.
binary="$root/build/release/app/${program#talvo-}/$program"

# The toolkit's OpenGL canvas works through GLX, so GTK must use X11 (under
# Wayland, XWayland).
export GDK_BACKEND=x11
if [ -n "${DISPLAY:-}" ]; then
  exec "$binary" "$@"
fi

# Headless: a private X server on a free display number.
work="$(mktemp -d "${TMPDIR:-/tmp}/talvo-$program.XXXXXX")"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to about 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
wait_for test -s "$work/display" || { echo "Xvfb did not start; see $work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

"$binary" "$@" >"$work/$program.log" 2>&1 &
app=$!
main_window_shown() { xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\": (\"$program\""; }
wait_for main_window_shown || { echo "The $program window did not appear; see $work/$program.log" >&2; exit 1; }
sleep 0.5  # let it paint
import -window root "$work/$program.png"
echo "No display: ran $program under Xvfb on $DISPLAY; screenshot of its main window: $work/$program.png"

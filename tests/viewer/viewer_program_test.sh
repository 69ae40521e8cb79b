#!/usr/bin/env bash
# The viewer program itself, started as a user starts it and driven with the
# real keyboard and mouse (xdotool, XTest) on the X server in DISPLAY:
# its window where asked, Settings from the menu at (100, 100), a drag that
# moves the scene on the screen while Settings is open, and "&Close" ending
# the process with status 0. Skipped (77) without a display or xdotool, or
# under a window manager.
set -euo pipefail
viewer="$1"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
command -v xdotool >/dev/null && command -v convert >/dev/null || {
  echo "xdotool or ImageMagick missing: skipped"; exit 77; }
export GDK_BACKEND=x11
# The pointer positions below are worked out for frameless windows.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "a window manager runs: skipped"; exit 77
fi

work="$(mktemp -d)"
"$viewer" & pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The id of the mapped window of the viewer titled $1, waiting for it.
window() {
  timeout 10 xdotool search --all --sync --onlyvisible --pid "$pid" --name "^$1\$" | head -n 1
}

# "X Y WIDTH HEIGHT" of window $1 on the screen.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Brightest red value in screen column $1 of the canvas, rows 85 to 349
# (the frame below its menu bar).
column_max() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop "1x265+$1+85" +repage -format '%[fx:int(255*maxima.r)]' info:
}

frame="$(window 'Orbelt OpenGL Demo')" || fail "the viewer window never showed"
[ "$(geometry "$frame")" = "50 50 400 300" ] || fail "frame at $(geometry "$frame")"

# Bare Xvfb gives the keyboard to the window under the pointer.
xdotool mousemove 250 200
sleep 0.3
xdotool key alt+w
sleep 0.3
xdotool key s
settings="$(window Settings)" || fail "Settings never showed"
[ "$(geometry "$settings")" = "100 100 200 300" ] || fail "Settings at $(geometry "$settings")"

# The right column of spheres stands at screen x 290, under the Settings
# window's right edge (x 299); a 20 px drag right of it moves the scene by
# one unit, 20 px, bringing the spheres out to x 310.
[ "$(column_max 310)" -eq 0 ] || fail "column 310 lit before the drag"
xdotool mousemove 400 200
sleep 0.2
xdotool mousedown 1
sleep 0.2
xdotool mousemove 420 200
sleep 0.2
xdotool mouseup 1
sleep 0.5
[ "$(column_max 310)" -gt 128 ] || fail "the spheres did not follow the drag"

xdotool mousemove 400 200
sleep 0.2
xdotool key alt+w
sleep 0.3
xdotool key c
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running after \"&Close\""
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "viewer program: OK"

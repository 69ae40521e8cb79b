#!/usr/bin/env bash
# A real program binary under random use from outside: started as a user
# starts it, driven for TALVO_SMOKE_SECONDS (15 by default) with seeded
# random actions through xdotool (XTest) on the X server in DISPLAY (menu
# commands by keyboard and mouse, buttons, typing, drags with any buttons,
# the wheel, resizes, close boxes, raising windows), then ended from its own
# quit command. The process must stay up, show none but its own windows,
# answer every action that has an effect, log no toolkit warning and no
# assert, and exit with status 0.
#   program_smoke.sh simulator|viewer|lab BINARY CLOSE_REQUEST
# CLOSE_REQUEST is the tool that presses a window's close box (bare Xvfb
# has no window manager). TALVO_SOAK_SEED replays a run. Skipped (77)
# without a display or xdotool, or under a window manager.
set -euo pipefail
program="$1" binary="$2" close_request="$3"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
# The pointer positions below are worked out for frameless windows.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "a window manager runs: skipped"; exit 77
fi
export GDK_BACKEND=x11

seconds="${TALVO_SMOKE_SECONDS:-15}"
seed="${TALVO_SOAK_SEED:-$(( $(date +%s%N) / 1000 % 1000000007 ))}"
RANDOM="$seed"  # bash's own generator: the same seed, the same actions
echo "$program smoke: $seconds s, seed $seed (replay with TALVO_SOAK_SEED=$seed)"

work="$(mktemp -d)"
# GTK's file chooser (the lab's) keeps its settings through GSettings, whose
# dconf store needs a D-Bus session that bare Xvfb lacks and warns without
# one: keep them in memory.
export GSETTINGS_BACKEND=memory
"$binary" 2>"$work/stderr" & pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

actions=0 events=0 last="start"
fail() {
  echo "FAIL after $actions actions, in \"$last\": $*" >&2
  echo "replay with TALVO_SOAK_SEED=$seed; the program's stderr:" >&2
  cat "$work/stderr" >&2
  exit 1
}

# xdotool with a count of the input events it makes; a window that went
# meanwhile makes a failed request, not a failed run.
x() { xdotool "$@" 2>/dev/null || true; }
input() { x "$@"; events=$(( events + 1 )); sleep 0.01; }

# Ids of the program's mapped windows titled exactly $1.
windows() { xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null || true; }
count() { windows "$1" | grep -c . || true; }
# Waits until $2 windows titled $1 are mapped: the program has answered.
expect_count() {
  for _ in $(seq 100); do
    [ "$(count "$1")" -eq "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    sleep 0.05
  done
  fail "$(count "$1") \"$1\" windows shown, $2 expected"
}
# One word of the arguments, at random.
pick() { local all=("$@"); echo "${all[RANDOM % ${#all[@]}]}"; }
# Between $1 and $2, both included.
between() { echo $(( $1 + RANDOM % ($2 - $1 + 1) )); }
# "X Y WIDTH HEIGHT" of window $1.
geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || true
  echo "${X:-0} ${Y:-0} ${WIDTH:-0} ${HEIGHT:-0}"
}
# Raised and given the keyboard, as a click-to-focus window manager does.
front() { x windowraise "$1"; x windowfocus "$1"; sleep 0.03; }
# A left click at screen ($1, $2).
click_at() { input mousemove "$1" "$2"; input click 1; }
# Letters, digits and a space, up to $1 of them.
random_text() {
  local chars="abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 " text=""
  for _ in $(seq "$(between 1 "$1")"); do text+="${chars:RANDOM % ${#chars}:1}"; done
  echo "$text"
}

# Only the program's own windows may appear (an assert dialog would not be).
check_titles() {
  local id name
  for id in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null || true); do
    name="$(xdotool getwindowname "$id" 2>/dev/null || true)"
    case "$name" in
      "Talvo Simulator" | "Perceptron Simulator" | "Network Diagram") [ "$program" = simulator ] ;;
      "Orbelt OpenGL Demo" | "Settings") [ "$program" = viewer ] ;;
      "Talvo Lab" | "Open Network" | "Open Data" | "Save Network As") [ "$program" = lab ] ;;
      *) false ;;
    esac || fail "a window \"$name\" appeared"
  done
}

# A random drag on window $1 (its canvas fills it below $2 pixels of menu
# bar): moves, presses and releases of buttons 1 to 3 in any order (so
# buttons switch mid-drag), wheel notches; every button let go at the end.
# One xdotool run makes the whole drag, at the pace of a quick hand.
drag_on() {
  local id="$1" top="$2" X Y W H
  read -r X Y W H <<<"$(geometry "$id")"
  [ "$W" -gt 10 ] && [ "$H" -gt $(( top + 10 )) ] || return 0
  front "$id"
  drag_in "$X" $(( Y + top )) "$W" $(( H - top ))
}

# The drag of drag_on within the screen rectangle X Y WIDTH HEIGHT, on the
# window in front.
drag_in() {
  local X="$1" Y="$2" W="$3" H="$4" held="" b steps=()
  for _ in $(seq "$(between 3 16)"); do
    steps+=(mousemove "$(between $(( X + 2 )) $(( X + W - 3 )))"
            "$(between $(( Y + 2 )) $(( Y + H - 3 )))" sleep 0.005)
    case $(( RANDOM % 4 )) in
      0) b="$(pick 1 2 3)"; [[ "$held" == *$b* ]] || { steps+=(mousedown "$b"); held+="$b"; } ;;
      1) b="$(pick 1 2 3)"
         [[ "$held" == *$b* ]] && { steps+=(mouseup "$b"); held="${held//$b/}"; } ;;
      2) steps+=(click "$(pick 4 5 6 7)") ;;
      *) ;;
    esac
  done
  for b in 1 2 3; do [[ "$held" == *$b* ]] && steps+=(mouseup "$b"); done
  events=$(( events + ${#steps[@]} / 2 ))
  x "${steps[@]}"
}

# A new size from outside, as a window manager gives it.
resize() { x windowsize "$1" "$(between 150 900)" "$(between 100 800)"; sleep 0.05; }

# --- the simulator -----------------------------------------------------------

panels=0 diagrams=0

# The menus of the main window at the screen's corner: "&File" and "&New"
# in its menu bar, their items 24 px apart below.
simulator_menu() {  # $1: "keys" or "mouse"; $2: title letter; $3: item letter; $4: row
  local main
  main="$(windows "Talvo Simulator" | head -n 1)"
  front "$main"
  if [ "$1" = keys ]; then
    input mousemove 300 12; input key "alt+$2"; sleep 0.15; input key "$3"
  else
    if [ "$2" = f ]; then click_at 18 12; else click_at 61 12; fi
    sleep 0.15
    if [ "$2" = f ]; then click_at 30 $(( 36 + 24 * $4 )); else click_at 80 $(( 36 + 24 * $4 )); fi
  fi
}

perceptron() {
  last="Perceptron"; simulator_menu "$(pick keys mouse)" n p 0
  panels=$(( panels + 1 )); expect_count "Perceptron Simulator" "$panels"
}

multi_layer_perceptron() {
  last="Multi Layer Perceptron"; simulator_menu "$(pick keys mouse)" n m 1; sleep 0.1
  expect_count "Perceptron Simulator" "$panels"
}

# A click on a panel's button, at its y in the panel.
panel_button() {
  local id X Y W H y
  id="$(pick $(windows "Perceptron Simulator"))"
  y="$(pick 10 30 50 70 90 110 170 200)"
  [ "$y" -eq 170 ] && [ "$diagrams" -ge 4 ] && y=10
  last="panel button at y $y"; front "$id"
  read -r X Y W H <<<"$(geometry "$id")"
  click_at $(( X + 45 )) $(( Y + y + 8 ))
  if [ "$y" -eq 170 ]; then diagrams=$(( diagrams + 1 )); fi
  if [ "$y" -eq 200 ]; then panels=$(( panels - 1 )); fi
  expect_count "Perceptron Simulator" "$panels"; expect_count "Network Diagram" "$diagrams"
}

# Text into the bias (y 150) or squash (y 130) field, then maybe Escape or
# Return, which change nothing.
panel_typing() {
  local id X Y W H
  id="$(pick $(windows "Perceptron Simulator"))"; last="typing"; front "$id"
  read -r X Y W H <<<"$(geometry "$id")"
  click_at $(( X + 102 )) $(( Y + $(pick 130 150) + 11 ))
  input key End; input type --delay 10 "$(random_text 8)"
  if [ $(( RANDOM % 3 )) -eq 0 ]; then input key "$(pick Escape Return)"; fi
  sleep 0.05; expect_count "Perceptron Simulator" "$panels"
}

panel_close_box() {
  last="panel close box"; "$close_request" "$(pick $(windows "Perceptron Simulator"))" || true
  panels=$(( panels - 1 )); expect_count "Perceptron Simulator" "$panels"
}

diagram_close_box() {
  last="diagram close box"; "$close_request" "$(pick $(windows "Network Diagram"))" || true
  diagrams=$(( diagrams - 1 )); expect_count "Network Diagram" "$diagrams"
}

diagram_drag() { last="drag"; drag_on "$(pick $(windows "Network Diagram"))" 0; }
diagram_resize() { last="diagram resized"; resize "$(pick $(windows "Network Diagram"))"; }

simulator_action() {
  local choices=(perceptron perceptron multi_layer_perceptron)
  if [ "$panels" -gt 0 ]; then
    choices+=(panel_button panel_button panel_button panel_typing panel_close_box)
  fi
  if [ "$diagrams" -gt 0 ]; then
    choices+=(diagram_close_box diagram_drag diagram_drag diagram_drag diagram_drag diagram_resize)
  fi
  "$(pick "${choices[@]}")"
}

# --- the viewer --------------------------------------------------------------

settings=0

# "&Window" in the frame's menu bar, its items "&Close" and "&Settings"
# 24 px apart below; a frame too small for the menu is enlarged first.
viewer_menu() {  # $1: "keys" or "mouse"; $2: item letter; $3: row
  local frame X Y W H
  frame="$(windows "Orbelt OpenGL Demo" | head -n 1)"
  read -r X Y W H <<<"$(geometry "$frame")"
  if [ "$W" -lt 150 ] || [ "$H" -lt 100 ]; then x windowsize "$frame" 400 300; sleep 0.1; fi
  front "$frame"
  if [ "$1" = keys ]; then
    input mousemove $(( X + 200 )) $(( Y + 12 )); input key alt+w; sleep 0.15; input key "$2"
  else
    click_at $(( X + 28 )) $(( Y + 12 )); sleep 0.15; click_at $(( X + 40 )) $(( Y + 36 + 24 * $3 ))
  fi
}

open_settings() {
  last="Settings"; viewer_menu "$(pick keys mouse)" s 1
  settings=$(( settings + 1 )); expect_count "Settings" "$settings"
}

settings_close_box() {
  last="Settings close box"; "$close_request" "$(pick $(windows "Settings"))" || true
  settings=$(( settings - 1 )); expect_count "Settings" "$settings"
}

# Text into the X field (its top rows, clear of the Y field) or the Y
# field, then maybe Escape or Return, which change nothing.
settings_typing() {
  local id X Y W H
  id="$(pick $(windows "Settings"))"; last="typing"; front "$id"
  read -r X Y W H <<<"$(geometry "$id")"
  click_at $(( X + 100 )) $(( Y + $(pick 16 50) ))
  input key End; input type --delay 10 "$(random_text 8)"
  if [ $(( RANDOM % 3 )) -eq 0 ]; then input key "$(pick Escape Return)"; fi
  sleep 0.05; expect_count "Settings" "$settings"
}

frame_drag() { last="drag"; drag_on "$(windows "Orbelt OpenGL Demo" | head -n 1)" 25; }
frame_resize() { last="frame resized"; resize "$(windows "Orbelt OpenGL Demo" | head -n 1)"; }

viewer_action() {
  local choices=(open_settings open_settings frame_drag frame_drag frame_drag frame_resize)
  if [ "$settings" -gt 0 ]; then choices+=(settings_close_box settings_typing); fi
  "$(pick "${choices[@]}")"
}

# --- Talvo Lab -----------------------------------------------------------------

lab_window=""  # the main window; its message boxes share its title
dialogs=0      # dialogs answered

# The keyboard to the main window: raised, the pointer over its options.
lab_keys() { front "$lab_window"; input mousemove 120 300; }

# Every dialog the last action opened, answered as a user might: a file
# dialog cancelled, a message box (a question: Yes, No, or the default No;
# a fault: OK) answered; then only the main window is left.
lab_settle() {
  local id name
  sleep 0.1
  for _ in $(seq 40); do
    local open=0
    for id in $(windows "Talvo Lab") $(windows "Open Network") $(windows "Open Data") \
              $(windows "Save Network As"); do
      [ "$id" = "$lab_window" ] && continue
      open=1
      dialogs=$(( dialogs + 1 ))
      name="$(xdotool getwindowname "$id" 2>/dev/null || true)"
      front "$id"
      if [ "$name" = "Talvo Lab" ]; then input key "$(pick Escape Return alt+y alt+n alt+y)"
      else input key Escape; fi
      sleep 0.15
    done
    [ "$open" -eq 0 ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
  done
  fail "a dialog stayed open"
}

# A menu command by its mnemonics: $1 the menu's, $2 the item's (a "n" or
# "r" item opens the Data menu's submenu, whose item $3 then is chosen).
lab_menu_keys() {
  lab_keys; input key "alt+$1"; sleep 0.15; input key "$2"
  if [ -n "${3:-}" ]; then sleep 0.15; input key "$3"; fi
}

# "&File" and "&Train" by the mouse: the title in the menu bar, then item
# $2 of it, 24 px apart below (neither menu has a separator before those).
lab_menu_mouse() {
  front "$lab_window"
  if [ "$1" = f ]; then click_at 18 12; else click_at 108 12; fi
  sleep 0.15
  if [ "$1" = f ]; then click_at 40 $(( 36 + 24 * $2 )); else click_at 120 $(( 36 + 24 * $2 )); fi
}

lab_train_menu() {
  last="Train menu"
  if [ $(( RANDOM % 2 )) -eq 0 ]; then lab_menu_keys t "$(pick s s t t r)"
  else lab_menu_mouse t "$(pick 0 0 1 1 2)"; fi
  lab_settle
}

lab_accelerator() {
  last="accelerator"; lab_keys; input key "$(pick F5 F5 F10 F10 F10 ctrl+r ctrl+o ctrl+d ctrl+s)"
  lab_settle
}

lab_data_menu() {
  last="Data menu"
  case $(( RANDOM % 3 )) in
    0) lab_menu_keys d "$(pick x c m s)" ;;
    1) lab_menu_keys d n "$(pick n l m h)" ;;
    *) lab_menu_keys d r "$(pick 4 1 6 2)" ;;
  esac
  lab_settle
}

lab_file_menu() {
  last="File menu"
  if [ $(( RANDOM % 2 )) -eq 0 ]; then lab_menu_keys f "$(pick o d s a)"
  else lab_menu_mouse f "$(pick 0 1 2 3)"; fi
  lab_settle
}

# A control reached by its label's mnemonic, then keys a user would press
# there: arrows and pages on spin controls, the slider and the choice,
# text into the fields, a toggle of the checkbox.
lab_control() {
  local mnemonic
  mnemonic="$(pick h w l p c c c a r m g v e s o)"
  last="control $mnemonic"; lab_keys; input key "alt+$mnemonic"; sleep 0.05
  case "$mnemonic" in
    r | m | g | v | e)
      input key ctrl+a
      input type --delay 10 "$(pick 0.5 0.05 0.7 2 1e-4 0 0.25 x 1)"
      ;;
    s) ;;
    *) for _ in $(seq "$(between 1 4)"); do
         input key "$(pick Up Down Left Right Page_Up Page_Down Home End)"
       done ;;
  esac
  lab_settle
}

# A drag on the 3-D view: the main window's native child X window (GTK 3
# gives the OpenGL canvas the only one of any size).
lab_drag() {
  local canvas cx cy cw ch
  last="drag"
  read -r canvas cx cy cw ch < <(xwininfo -children -id "$lab_window" 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) [^:]*: ()  \([0-9]*\)x\([0-9]*\)+\([0-9-]*\)+\([0-9-]*\).*/\1 \4 \5 \2 \3/p' |
    sort -k4 -n -r | head -n 1) || true
  [ -n "${canvas:-}" ] && [ "${cw:-0}" -gt 20 ] || return 0
  local X Y W H
  read -r X Y W H <<<"$(geometry "$lab_window")"
  front "$lab_window"
  drag_in $(( X + cx )) $(( Y + cy )) "$cw" "$ch"
}

# The least size window $1 asks of a window manager (WM_NORMAL_HINTS), as
# "WIDTH HEIGHT", or nothing when it asks none.
least_size() {
  xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null |
    sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' | head -n 1
}

# A new size from outside, as a window manager gives it: never below the
# least size the window asks for, which bare Xvfb (no window manager) would
# otherwise let through to GTK's controls.
lab_resize() {
  last="resized"
  local w h
  read -r w h <<<"$(least_size "$lab_window")"
  w=${w:-900} h=${h:-620}
  x windowsize "$lab_window" "$(between "$w" $(( w > 1270 ? w : 1270 )))" \
    "$(between "$h" $(( h > 1000 ? h : 1000 )))"
  sleep 0.05
}

lab_action() {
  local choices=(lab_train_menu lab_train_menu lab_accelerator lab_accelerator lab_accelerator
                 lab_control lab_control lab_control lab_control lab_drag lab_drag lab_drag
                 lab_data_menu lab_file_menu lab_resize)
  "$(pick "${choices[@]}")"
}

# --- the run -----------------------------------------------------------------

case "$program" in
  simulator) main_title="Talvo Simulator" ;;
  viewer) main_title="Orbelt OpenGL Demo" ;;
  lab) main_title="Talvo Lab" ;;
  *) echo "unknown program $program" >&2; exit 2 ;;
esac
expect_count "$main_title" 1
[ "$program" = lab ] && lab_window="$(windows "Talvo Lab" | head -n 1)"

end=$(( SECONDS + seconds ))
while [ "$SECONDS" -lt "$end" ]; do
  actions=$(( actions + 1 ))
  "${program}_action"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  [ $(( actions % 10 )) -eq 0 ] && check_titles
done
check_titles

# The program's own quit command ends it.
last="quit"
if [ "$program" = simulator ]; then
  simulator_menu "$(pick keys mouse)" f q 0
elif [ "$program" = lab ]; then
  lab_keys
  if [ $(( RANDOM % 2 )) -eq 0 ]; then input key ctrl+q; else lab_menu_keys f q; fi
else
  viewer_menu "$(pick keys mouse)" c 0
fi
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after its quit command"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
if grep -E -i "critical|warning|assert" "$work/stderr" >/dev/null; then
  fail "the toolkit complained"
fi
extra=""
[ "$program" = lab ] && extra=", $dialogs dialogs answered"
echo "$program smoke: $actions actions, $events input events$extra, exit status 0"

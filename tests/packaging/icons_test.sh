#!/usr/bin/env bash
# Checks the committed application icons: they are exactly what their
# generator draws, and every form of them (XPM, PNG, ICO) is a 32x32 picture
# of at most 16 colours showing the same pixels.
#   icons_test.sh ICON_DIR PYTHON
set -euo pipefail
icons=$1 python=$2
for tool in identify convert cmp od; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-icons.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

"$python" "$icons/make_icons.py" "$scratch"

# The bytes of a little-endian field of the file, as a decimal number.
field() { od -An -tu"$3" -j"$2" -N"$3" "$1" | tr -d ' '; }

# The decoded pixels, with every fully transparent pixel made black so the
# formats' different ways of storing transparency compare equal.
pixels() { convert "$1" -background black -alpha background -depth 8 rgba:- | md5sum; }

for program in simulator viewer talvo-lab; do
  for ext in xpm png ico; do
    file=$icons/$program.$ext
    cmp -s "$file" "$scratch/$program.$ext" ||
      fail "$file differs from what make_icons.py draws; rerun it"
    read -r width height colours < <(identify -format '%w %h %k\n' "$file" | head -1)
    [ "$width" = 32 ] && [ "$height" = 32 ] || fail "$file is ${width}x$height, not 32x32"
    [ "$colours" -le 16 ] || fail "$file has $colours colours, more than 16"
  done

  # One 32x32 image of 4 bits per pixel: ICONDIR count, then the entry's
  # width, height, palette size and bit count.
  ico=$icons/$program.ico
  [ "$(field "$ico" 4 2)" = 1 ] || fail "$ico holds more than one image"
  [ "$(field "$ico" 6 1)/$(field "$ico" 7 1)" = 32/32 ] || fail "$ico entry is not 32x32"
  [ "$(field "$ico" 8 1)" = 16 ] || fail "$ico has no 16-colour palette"
  [ "$(field "$ico" 12 2)" = 4 ] || fail "$ico is not 4 bits per pixel"

  reference=$(pixels "$icons/$program.png")
  for ext in xpm ico; do
    [ "$(pixels "$icons/$program.$ext")" = "$reference" ] ||
      fail "$program.$ext shows other pixels than $program.png"
  done

  # The resource script must name an icon that is there beside it.
  named=$(sed -n 's/^[A-Za-z_][A-Za-z0-9_]* *ICON *"\([^"]*\)".*/\1/p' "$icons/$program.rc")
  [ -n "$named" ] && [ -f "$icons/$named" ] ||
    fail "$program.rc names no icon file next to it (found '$named')"
done

exit $status

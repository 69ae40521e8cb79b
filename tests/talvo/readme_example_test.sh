#!/usr/bin/env bash
# Runs one of the README's examples as written, in a fresh scratch
# directory with the built talvo first on the PATH, and checks that it
# prints what the README shows: standard output byte for byte, and standard
# error but for the times, which differ from run to run. EXAMPLE names the
# example's blocks, "<!-- readme-example EXAMPLE: commands" and so on;
# without it they are "Training a first network"'s, "<!-- readme-example:
# commands".
#   readme_example_test.sh README TALVO [EXAMPLE]
set -euo pipefail
readme=$1 talvo=$2 example=${3:-}

# The lines of the fenced block after the comment
# "<!-- readme-example[ EXAMPLE]: $1".
block() {
  awk -v marker="<!-- readme-example${example:+ $example}: $1" '
    index($0, marker) == 1 { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}
# Progress lines without their times ("  3s left", "  took 0s").
without_times() { sed -E 's/  ([0-9hms]+ left|took [0-9hms]+)$//'; }

commands=$(block commands)
[ -n "$commands" ] || { echo "FAIL: no example commands in $readme"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
(cd "$scratch" && PATH="$(dirname "$talvo"):$PATH" bash -euo pipefail -c "$commands") \
  >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/err"; echo "FAIL: the example exited with status $status"; exit 1; }

failed=0
if ! diff <(block "standard output") "$scratch/out"; then
  echo "FAIL: the example's standard output is not what the README shows (< README, > run)"
  failed=1
fi
if ! diff <(block "standard error" | without_times) <(without_times <"$scratch/err"); then
  echo "FAIL: the example's standard error is not what the README shows (< README, > run)"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the README's example prints what the README shows"
exit "$failed"

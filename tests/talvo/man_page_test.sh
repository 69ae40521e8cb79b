#!/usr/bin/env bash
# The built man page says what the program's help says: it names every
# subcommand and every option and argument of each, as their own --help
# lists them, and has an EXIT STATUS section listing 0, 1 and 2.
#   man_page_test.sh MAN_PAGE TALVO
set -euo pipefail
page=$1 talvo=$2

# The page as text: roff's escaped hyphens and font changes undone.
text=$(gzip -dc "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f(CW//g' -e 's/\\\/\\//g' -e 's/\\,//g')
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The subcommands: the words at the start of the lines after "Subcommands:".
subcommands=$("$talvo" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }')
[ -n "$subcommands" ] || fail "talvo --help lists no subcommands"
for sub in $subcommands; do
  grep -q "^\.SS \"$sub:\"" <<<"$text" || fail "no section for the subcommand $sub"
  # Its options and arguments: the first word of each line of its help
  # that starts with two spaces and a dash or a capital (NET, DATA, ...).
  for name in $("$talvo" "$sub" --help | sed -n -E 's/^  (-[^ ]+|[A-Z]+) .*/\1/p' | tr ',' ' '); do
    case $name in -h | --help | --help-all) continue ;; esac
    grep -qF -- "$name" <<<"$text" || fail "the page does not mention $name of $sub"
  done
done

exit_status=$(awk '/^\.SH "EXIT STATUS"/ { on = 1; next } on && /^\.SH/ { exit } on { print }' <<<"$text")
[ -n "$exit_status" ] || fail "no EXIT STATUS section"
# Each status is a tagged paragraph: ".TP", then the status alone on a line.
for code in 0 1 2; do
  awk -v code="$code" 'previous == ".TP" && $0 == code { found = 1 } { previous = $0 }
                       END { exit !found }' <<<"$exit_status" || fail "EXIT STATUS does not list $code"
done
[ "$failed" -eq 0 ] && echo "the man page covers $(wc -w <<<"$subcommands") subcommands and the exit statuses"
exit "$failed"

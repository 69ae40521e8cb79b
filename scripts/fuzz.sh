#!/usr/bin/env bash
# Builds the fuzzers (Clang, ASan, UBSan) and runs each from its committed
# seed corpus within a fixed time: `scripts/fuzz.sh [seconds]`, 60 by
# default, shared among
#   data_file_fuzzer     training data files (fuzz/corpus/data_file),
#   network_file_fuzzer  network files (fuzz/corpus/network_file),
#   fann_network_fuzzer  FANN network files (fuzz/corpus/fann_network),
#   model_fuzzer         the network model (seeds in fuzz/corpus/model).
# They run in that order, the quickest a run first, each until it has made
# TALVO_FUZZ_RUNS runs (150,000 by default; at most twice the seconds
# each, so that a machine far slower than expected still ends), and the
# last, the slowest, then goes on for whatever is left of the seconds. On
# two free cores the four reach their runs in about the seconds; where
# other work shares the cores (test.sh runs them beside the sanitized
# tests) they take longer rather than stopping short. The model fuzzer's
# inputs are kept short (each three bytes or so are a step of its script,
# and a long script costs time without reaching more of the model).
# New inputs go to temporary corpora, so the tree stays clean; a finding is
# saved to build/fuzz/findings/<fuzzer>-..., the remaining fuzzers still
# run, and the run fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
cd "$root"

runs_goal="${TALVO_FUZZ_RUNS:-150000}"
fuzzers=(data_file_fuzzer network_file_fuzzer fann_network_fuzzer model_fuzzer)
declare -A max_len=([model_fuzzer]=64)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" --target "${fuzzers[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$findings"

# fuzz FUZZER LIMIT...: one run of libFuzzer on the fuzzer's corpora (the
# new inputs kept in $work for a later run), its log in $work/FUZZER.log;
# adds the runs it made to `runs` and returns libFuzzer's status.
fuzz() {
  local fuzzer=$1 result=0 made
  shift
  echo "Fuzzing with $fuzzer: $*"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "build/fuzz/fuzz/$fuzzer" "$@" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$fuzzer-" \
      "$work/$fuzzer" "fuzz/corpus/${fuzzer%_fuzzer}" 2>&1 | tee "$work/$fuzzer.log" || result=$?
  made="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$fuzzer.log" | tail -n 1)"
  runs=$(( runs + ${made:-0} ))
  return "$result"
}

summary=()
status=0
deadline=$(( $(date +%s) + seconds ))
for index in "${!fuzzers[@]}"; do
  fuzzer=${fuzzers[$index]}
  mkdir -p "$work/$fuzzer"
  limits=()
  [ -n "${max_len[$fuzzer]:-}" ] && limits+=(-max_len="${max_len[$fuzzer]}")
  runs=0
  result=0
  began=$(date +%s)
  fuzz "$fuzzer" -runs="$runs_goal" -max_total_time=$(( 2 * seconds )) "${limits[@]}" || result=$?
  left=$(( deadline - $(date +%s) ))
  if [ "$result" -eq 0 ] && [ "$index" -eq $(( ${#fuzzers[@]} - 1 )) ] && [ "$left" -ge 1 ]; then
    fuzz "$fuzzer" -max_total_time="$left" "${limits[@]}" || result=$?
  fi
  if [ "$result" -eq 0 ]; then
    summary+=("$fuzzer: no finding in $runs runs ($(( $(date +%s) - began )) s)")
  else
    summary+=("$fuzzer: FINDING (exit $result), saved under $findings/")
    status=$result
  fi
done

printf '\n'
printf '%s\n' "${summary[@]}"
exit "$status"

#!/usr/bin/env bash
# Builds the fuzzers (Clang, ASan, UBSan) and runs each for its share of a
# fixed time from its committed seed corpus: `scripts/fuzz.sh [seconds]`,
# 60 by default, split evenly among
#   model_fuzzer         the network model (seeds in fuzz/corpus/model),
#   network_file_fuzzer  network files (fuzz/corpus/network_file),
#   fann_network_fuzzer  FANN network files (fuzz/corpus/fann_network),
#   data_file_fuzzer     training data files (fuzz/corpus/data_file).
# New inputs go to temporary corpora, so the tree stays clean; a finding is
# saved to build/fuzz/findings/<fuzzer>-..., the remaining fuzzers still
# run, and the run fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
cd "$root"

fuzzers=(model_fuzzer network_file_fuzzer fann_network_fuzzer data_file_fuzzer)
share=$(( seconds / ${#fuzzers[@]} ))
[ "$share" -ge 1 ] || share=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" --target "${fuzzers[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$findings"

summary=()
status=0
for fuzzer in "${fuzzers[@]}"; do
  seeds="fuzz/corpus/${fuzzer%_fuzzer}"
  mkdir -p "$work/$fuzzer"
  echo "Fuzzing with $fuzzer for ${share}s"
  result=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "build/fuzz/fuzz/$fuzzer" -max_total_time="$share" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$fuzzer-" \
      "$work/$fuzzer" "$seeds" 2>&1 | tee "$work/$fuzzer.log" || result=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$fuzzer.log" | tail -n 1)"
  if [ "$result" -eq 0 ]; then
    summary+=("$fuzzer: no finding in ${runs:-?} runs")
  else
    summary+=("$fuzzer: FINDING (exit $result), saved under $findings/")
    status=$result
  fi
done

printf '\n'
printf '%s\n' "${summary[@]}"
exit "$status"

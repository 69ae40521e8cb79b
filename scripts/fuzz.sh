#!/usr/bin/env bash
# Builds the model fuzzer (Clang, ASan, UBSan) and runs it for a fixed time
# from the committed seed corpus: `scripts/fuzz.sh [seconds]`, 60 by default.
# New inputs go to a temporary corpus, so the tree stays clean; a finding is
# saved to build/fuzz/findings/ and fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" --target model_fuzzer

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$findings"

echo "Fuzzing the model for ${seconds}s"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
  build/fuzz/fuzz/model_fuzzer -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" fuzz/corpus/model

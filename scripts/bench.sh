#!/usr/bin/env bash
# Installs what is missing, builds (Release), and runs the evaluation
# benchmark against FANN: single evaluations and construction pinned to the
# last CPU, batches on all of them; five repetitions, of which the table
# takes the fastest. Extra arguments go to the benchmark, for example
#   scripts/bench.sh --benchmark_filter=evaluate
#   scripts/bench.sh --kernel=avx2
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

bench="$root/build/release/bench/evaluate_bench"
if [ ! -x "$bench" ]; then
  echo "The benchmark was not built (configured with TALVO_BUILD_BENCH=OFF?)." >&2
  exit 1
fi
cpu=$(( $(nproc) - 1 ))
exec "$bench" --pin_cpu="$cpu" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"

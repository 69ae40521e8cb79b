#!/usr/bin/env bash
# Installs what is missing, builds (Release), and runs the evaluation
# benchmark against FANN: single evaluations and construction pinned to the
# last CPU, batches on all of them; ten short repetitions of each, taken in
# random order across the benchmarks so that both sides of a line meet the
# same moments of a shared machine, of which the table takes the fastest. Extra arguments go to the benchmark, for example
#   scripts/bench.sh --benchmark_filter=evaluate
#   scripts/bench.sh --kernel=avx2
# A first argument picks another benchmark:
#   scripts/bench.sh training   training epochs against FANN's
#   scripts/bench.sh threads    the default thread count against 1 and all
#   scripts/bench.sh run        rows a second of `talvo run`
#   scripts/bench.sh files      reading and writing data and network files
#   scripts/bench.sh peers      the tables against NumPy, PyTorch and FANN
#                               (scripts/bench_peers.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = peers ]; then
  shift
  exec "$root/scripts/bench_peers.sh" "$@"
fi
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"

cpu=$(( $(nproc) - 1 ))
bench="$root/build/release/bench"
if [ ! -d "$bench" ]; then
  echo "The benchmarks were not built (configured with TALVO_BUILD_BENCH=OFF?)." >&2
  exit 1
fi
case "${1:-}" in
  training) shift; exec "$bench/training_bench" --pin_cpu="$cpu" "$@" ;;
  threads) shift; exec "$bench/threads_bench" "$@" ;;
  run) shift; exec "$bench/run_bench" "$@" ;;
  files) shift; exec "$bench/file_bench" "$@" ;;
esac
exec "$bench/evaluate_bench" --pin_cpu="$cpu" --benchmark_repetitions=10 \
  --benchmark_min_time=0.05 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"

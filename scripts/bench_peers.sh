#!/usr/bin/env bash
# Talvo against its peers, both sides of every line timed in one run, as
# markdown tables with the ratio (the peer's time over Talvo's) and whether
# the target is reached (scripts/bench.sh peers runs this):
#   evaluation of 200,000 rows against NumPy (bench/peers.py evaluate)
#   one iRPROP- epoch against torch.optim.Rprop (bench/peers.py training)
#   Talvo's iRPROP- epoch on two cores against one (bench/peers.py cores)
#   iRPROP- epochs on FANN's example data sets and the default network's
#   Evaluate against FANN (bench/fann_epoch_bench)
#   that Evaluate again from a program of a user's, built -O2 against the
#   installed library (bench/installed)
# Installs what is missing (scripts/install_deps.sh peers) and builds the
# release preset first. One core for each side unless said: pinned with
# taskset to the last CPU (the two last for two cores), one thread for
# OpenBLAS, OpenMP, PyTorch and Talvo. OPENBLAS_CORETYPE and
# OPENBLAS_L2_SIZE are dropped for NumPy's sake, so that OpenBLAS picks the
# kernel for this processor (the tables say which it ran). Exits non-zero
# when a check that both sides computed the same thing fails; a target
# missed is only reported.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install_deps.sh" peers
"$root/scripts/build.sh"

build="$root/build/release"
if [ ! -x "$build/bench/fann_epoch_bench" ]; then
  echo "The benchmarks were not built (configured with TALVO_BUILD_BENCH=OFF?)." >&2
  exit 1
fi
python="$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ -z "$python" ] || ! ls "$build"/python/talvo*.so > /dev/null 2>&1; then
  echo "The Python module talvo was not built (see the configure output)." >&2
  exit 1
fi

cpus=$(nproc)
last=$(( cpus - 1 ))
one="$last"
two="$(( last > 0 ? last - 1 : 0 )),$last"
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
unset OPENBLAS_CORETYPE OPENBLAS_L2_SIZE
status=0
peers() {
  PYTHONPATH="$build/python" taskset -c "$1" "$python" "$root/bench/peers.py" "${@:2}" || status=1
}

echo "# Talvo against NumPy, PyTorch and FANN"
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(lscpu | sed -n 's/^Model name: *//p'), $cpus CPUs;" \
  "one core is CPU $one, two cores are CPUs $two."
echo
peers "$one" evaluate
peers "$one" training
peers "$two" cores
taskset -c "$one" "$build/bench/fann_epoch_bench" || status=1

# A user's program: the library installed into a temporary prefix, and the
# harness built on its own against it with -O2 and FANN's float library.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component dev > /dev/null
cmake -S "$root/bench/installed" -B "$work/harness" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O2 > /dev/null
cmake --build "$work/harness" > /dev/null
echo
echo "### FeedForwardNet::Evaluate against fann_run, from a program built -O2" \
  "on the installed library"
echo
echo "| network | talvo ns | fann ns | ratio (fann / talvo) | target | reached | note |"
echo "|---|---:|---:|---:|---:|---|---|"
taskset -c "$one" "$work/harness/installed_evaluate" || status=1
exit "$status"

#!/usr/bin/env bash
# Builds the README's C++ consumer of the installed library outside the
# tree, as a user of the library would, and runs it:
#   1. the built tree's library (static, as configured by default) installed
#      into a scratch prefix, the consumer built by find_package(Talvo) and
#      by pkg-config;
#   2. the library and the talvo program built again from the source with
#      -DBUILD_SHARED_LIBS=ON, installed, and the consumer built both ways
#      against the shared library; its SONAME and who loads it are checked.
# Each consumer must print what the README shows, and the prefix must hold
# only the public headers.
#   consumer_test.sh CMAKE SOURCE_DIR BUILD_DIR
# Failures are collected and reported together, so no errexit.
set -u
cmake=$1 source=$2 build=$3
readme=$source/README.md

for tool in pkg-config c++ readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-consumer.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The lines of the README's fenced block after "<!-- readme-example: $1".
block() {
  awk -v marker="<!-- readme-example: $1" '
    index($0, marker) == 1 { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}
consumer=$scratch/consumer
mkdir -p "$consumer"
block "consumer xor.cpp" >"$consumer/xor.cpp"
block "consumer CMakeLists.txt" >"$consumer/CMakeLists.txt"
block "consumer output" >"$scratch/expected"
pkg_config_line=$(block "consumer pkg-config")
for part in "$consumer/xor.cpp" "$consumer/CMakeLists.txt" "$scratch/expected"; do
  [ -s "$part" ] || { echo "FAIL: the README has no example for $(basename "$part")"; exit 1; }
done
[ -n "$pkg_config_line" ] || { echo "FAIL: the README has no pkg-config line"; exit 1; }

# Runs the consumer binary $2 and compares what it prints with the README.
check_output() {
  local label=$1 binary=$2
  [ -x "$binary" ] || { fail "$label: no consumer binary was built"; return; }
  if ! "$binary" >"$scratch/got" 2>&1; then
    cat "$scratch/got"; fail "$label: the consumer failed"; return
  fi
  diff "$scratch/expected" "$scratch/got" || fail "$label: the consumer printed other lines than the README (< README, > run)"
}

# Builds the consumer against prefix $2 both ways; label $1.
build_consumers() {
  local label=$1 prefix=$2 out=$scratch/$1
  mkdir -p "$out"
  if "$cmake" -S "$consumer" -B "$out/cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$out/configure.log" 2>&1 &&
     "$cmake" --build "$out/cmake" >"$out/build.log" 2>&1; then
    check_output "$label, find_package" "$out/cmake/xor"
  else
    cat "$out/configure.log" "$out/build.log" 2>/dev/null; fail "$label: find_package(Talvo) build failed"
  fi
  if (cd "$consumer" && PKG_CONFIG_PATH="$prefix/lib/pkgconfig" bash -euo pipefail -c "$pkg_config_line" \
        && mv xor "$out/xor") >"$out/pkg-config.log" 2>&1; then
    LD_LIBRARY_PATH="$prefix/lib" check_output "$label, pkg-config" "$out/xor"
  else
    cat "$out/pkg-config.log"; fail "$label: the README's pkg-config line failed"
  fi
}

# Only the public headers are installed, all of them.
check_headers() {
  diff <(cd "$source/model/include" && find talvo -name '*.h' | sort) \
       <(cd "$1/include" && find . -type f | sed 's|^\./||' | sort) ||
    fail "$2: the installed headers are not the public ones (< public, > installed)"
}

install_components() {
  "$cmake" --install "$1" --prefix "$2" --component runtime >"$2.log" 2>&1 &&
    "$cmake" --install "$1" --prefix "$2" --component dev >>"$2.log" 2>&1 ||
    { cat "$2.log"; fail "installing $1 into $2"; }
}

# ---------------------------------------------------------------- static
install_components "$build" "$scratch/static"
check_headers "$scratch/static" static
[ -f "$scratch/static/lib/libtalvo.a" ] || fail "static: no lib/libtalvo.a"
build_consumers static "$scratch/static"

# ---------------------------------------------------------------- shared
shared_build=$scratch/shared-build
if "$cmake" -S "$source" -B "$shared_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
     -DTALVO_BUILD_GUI=OFF -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCH=OFF -DTALVO_BUILD_PYTHON=OFF \
     >"$scratch/shared-configure.log" 2>&1 &&
   "$cmake" --build "$shared_build" --parallel "$(nproc)" \
     >"$scratch/shared-build.log" 2>&1; then
  install_components "$shared_build" "$scratch/shared"
  check_headers "$scratch/shared" shared
  library=$(cd "$scratch/shared/lib" && ls libtalvo.so.*.*.* 2>/dev/null)
  [ -n "$library" ] || fail "shared: no versioned libtalvo.so.X.Y.Z"
  soname=$(readelf -d "$scratch/shared/lib/libtalvo.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [[ $soname =~ ^libtalvo\.so\.[0-9]+$ ]] || fail "shared: SONAME is '$soname', not libtalvo.so.<major>"
  [ -L "$scratch/shared/lib/libtalvo.so" ] || fail "shared: libtalvo.so is not a link"
  [ -e "$scratch/shared/lib/libtalvo.a" ] && fail "shared: a static library was installed too"
  build_consumers shared "$scratch/shared"
  # The installed program finds the installed library by itself.
  "$scratch/shared/bin/talvo" --version >"$scratch/talvo-version" 2>&1 ||
    { cat "$scratch/talvo-version"; fail "shared: the installed talvo program does not run"; }
  readelf -d "$scratch/shared/bin/talvo" | grep -q "NEEDED.*\[$soname\]" ||
    fail "shared: the installed talvo program does not load $soname"
  readelf -d "$scratch/shared/xor" | grep -q "NEEDED.*\[$soname\]" ||
    fail "shared: the pkg-config consumer does not load $soname"
else
  cat "$scratch/shared-configure.log" "$scratch/shared-build.log"
  fail "configuring or building the shared library"
fi

[ $status -eq 0 ] && echo "the installed library builds and runs the README's consumer, static and shared"
exit $status

#!/usr/bin/env bash
# Builds the Debian packages of a built tree into a scratch directory, unpacks
# them with dpkg -x and checks what a user gets. talvo: the programs, the
# desktop entries and icons of the windowed ones, the man page of the
# command-line one, and metadata whose Depends covers every shared library
# the programs load. The installed command-line program is run; with a
# display, each windowed program is also started to check that its window
# is the one its desktop entry claims. talvo-dev: exactly the public
# headers, the library, its CMake package and pkg-config file, depending on
# the same version of talvo. python3-talvo, when PYTHON names the
# interpreter the module was built for: the module alone, depending on that
# Python's version and NumPy, importable from the unpacked tree.
#   package_test.sh CPACK BUILD_DIR PUBLIC_HEADERS_DIR VERSION PYTHON|none PROGRAM...
# Failures are collected and reported together, so no errexit.
set -u
cpack=$1 build=$2 source_headers=$3 version=$4 python=$5
shift 5
programs=("$@")

for tool in dpkg dpkg-deb dpkg-query desktop-file-validate identify readelf ldd gzip lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvo-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The window title each windowed program opens with, which its entry must
# show. Every other program is a command-line one, with a man page instead.
declare -A title=([simulator]="Talvo Simulator" [viewer]="Orbelt OpenGL Demo" [talvo-lab]="Talvo Lab")
windowed() { [ -n "${title[$1]:-}" ]; }
# The name a windowed program's desktop entry and icon are installed under:
# the package's name before it, unless the program's name begins with it.
entry_name() { case $1 in talvo-*) echo "$1" ;; *) echo "talvo-$1" ;; esac; }

# ---------------------------------------------------------------- build it
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
expected_debs=$(printf '%s\n' "talvo_${version}_$arch.deb" "talvo-dev_${version}_$arch.deb" | sort)
if [ "$python" != none ]; then
  expected_debs=$(printf '%s\n' "$expected_debs" "python3-talvo_${version}_$arch.deb" | sort)
fi
built_debs=$(cd "$scratch/out" && ls -- *.deb 2>/dev/null | sort)
[ "$built_debs" = "$expected_debs" ] ||
  { echo "FAIL: expected the packages"$'\n'"$expected_debs"$'\n'"got"$'\n'"$built_debs"; exit 1; }
deb=$scratch/out/talvo_${version}_$arch.deb
dev_deb=$scratch/out/talvo-dev_${version}_$arch.deb
echo "built" $built_debs

# ---------------------------------------------------------------- metadata
# expect_field FIELD VALUE [DEB]: the control field of DEB (talvo's deb).
expect_field() {
  local got
  got=$(dpkg-deb -f "${3:-$deb}" "$1")
  [ "$got" = "$2" ] || fail "$(basename "${3:-$deb}"): $1 is '$got', expected '$2'"
}
expect_field Package talvo
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section science
dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<>]+ <[^<> ]+@[^<> ]+>$' || fail "Maintainer is not 'Name <address>'"
description=$(dpkg-deb -f "$deb" Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] || fail "Description has no long text"

# dpkg-shlibdeps wrote the Depends: the C and C++ runtimes come with the
# least versions the programs need (their packages' symbols files say).
for runtime in libc6 libstdc++6; do
  [[ ", $(dpkg-deb -f "$deb" Depends)," == *", $runtime (>= "* ]] ||
    fail "talvo's Depends has no versioned $runtime"
done

# Package names a Depends field lists (alternatives included), one a line.
dependency_names() {
  tr ',|' '\n\n' | sed -e 's/([^)]*)//g' -e 's/:[a-z0-9]*//' -e 's/[[:space:]]//g' | sed '/^$/d' | sort -u
}
depends=$(dpkg-deb -f "$deb" Depends | dependency_names)
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
gui_packages=()
for program in "${programs[@]}"; do
  windowed "$program" && gui_packages=(libwxgtk3.2-1 libwxgtk-gl3.2-1 libglu1-mesa)
done
for package in "${gui_packages[@]}"; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package"
done
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# Each clause: some package it names is installed here (an alternative
# such as "libglu1-mesa | libglu1" may name a virtual package).
while read -r clause; do
  found=no
  for package in $(dependency_names <<<"$clause"); do installed "$package" && found=yes; done
  [ "$found" = yes ] || fail "Depends clause '$clause' names no package installed here"
done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed '/^ *$/d')

# Everything the package's dependencies guarantee: the closure of Depends and
# Pre-Depends over the installed packages, following only plain (non-
# alternative) clauses, since any alternative may be the one a user lacks.
guaranteed=$(
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Depends}, ${Pre-Depends}\n' |
  awk -F'\t' -v seeds="$(dpkg-deb -f "$deb" Depends)" '
    # The plain clauses of a dependency field, as package names.
    function plain(field, out,   n, i, clause, k) {
      n = split(field, clause, ",")
      k = 0
      for (i = 1; i <= n; i++) {
        if (clause[i] ~ /\|/) continue
        gsub(/\([^)]*\)|:[a-z0-9]+|[[:space:]]/, "", clause[i])
        if (clause[i] != "") out[++k] = clause[i]
      }
      return k
    }
    $1 ~ /^ii/ { deps[$2] = deps[$2] ", " $3 }
    END {
      top = plain(seeds, queue)
      while (top > 0) {
        name = queue[top--]
        if (name in seen) continue
        seen[name] = 1
        print name
        if (!(name in deps)) continue
        n = plain(deps[name], next_names)
        for (i = 1; i <= n; i++) queue[++top] = next_names[i]
      }
    }')
# A package is guaranteed when the plain clauses bring it in, or when it
# stands first in one of the package's own alternatives, as dpkg-shlibdeps
# writes the package that holds the library first.
first_alternatives=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep '|' | sed 's/|.*//' | dependency_names)
is_guaranteed() { grep -qx "$1" <<<"$guaranteed" || grep -qx "$1" <<<"$first_alternatives"; }

# ---------------------------------------------------------------- contents
dpkg -x "$deb" "$scratch/root" || { echo "FAIL: dpkg -x"; exit 1; }
root=$scratch/root
expected="./usr/share/doc/talvo/copyright"$'\n'"./usr/share/doc/talvo/changelog.gz"$'\n'
for program in "${programs[@]}"; do
  expected+="./usr/bin/$program"$'\n'"./usr/share/man/man1/$program.1.gz"$'\n'
  if windowed "$program"; then
    expected+="./usr/share/applications/$(entry_name "$program").desktop"$'\n'
    expected+="./usr/share/icons/hicolor/32x32/apps/$(entry_name "$program").png"$'\n'
  fi
done
actual=$(cd "$root" && find . -type f -o -type l | sort)
diff <(printf '%s' "$expected" | sort) <(printf '%s\n' "$actual") >"$scratch/files.diff" ||
  { cat "$scratch/files.diff"; fail "the package holds other files than expected (< expected, > packaged)"; }

# The package the file at an absolute path belongs to; with merged /usr a
# library may be registered under /lib or /usr/lib.
owner() {
  local path=$1 alternative
  case $path in /usr/*) alternative=${path#/usr} ;; *) alternative=/usr$path ;; esac
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$alternative" 2>/dev/null; } | head -1 | sed 's/[:,].*//'
}

for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || { fail "usr/bin/$program is not an executable"; continue; }
  readelf -S "$binary" | grep -q '\.symtab' && fail "usr/bin/$program is not stripped"
  ldd "$binary" >"$scratch/ldd" 2>&1 || true
  grep 'not found' "$scratch/ldd" && fail "usr/bin/$program needs libraries that are not found"
  for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # "NAME => PATH (ADDRESS)", or "PATH (ADDRESS)" for the dynamic loader.
    path=$(awk -v lib="$library" '($1 == lib && $2 == "=>") { print $3 }
      (substr($1, 1, 1) == "/" && substr($1, length($1) - length(lib)) == "/" lib) { print $1 }' \
      "$scratch/ldd" | head -1)
    package=$( [ -n "$path" ] && owner "$(readlink -f "$path")" || true)
    if [ -z "$package" ]; then
      fail "usr/bin/$program needs $library, which no installed package provides"
    elif ! is_guaranteed "$package"; then
      fail "usr/bin/$program needs $library from $package, which Depends does not bring in"
    fi
  done
done

# ---------------------------------------------------------------- command line
# The installed command-line programs run. Every program's man page is a
# gzip file of a page of section 1; the command-line ones and the two
# programs that take no arguments list their exit statuses.
for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || continue
  if ! windowed "$program"; then
    got=$("$binary" --version 2>&1) || fail "usr/bin/$program --version failed: $got"
    [ "$got" = "$program $version" ] || fail "usr/bin/$program --version says '$got', expected '$program $version'"
  fi
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  gzip -t "$page" 2>/dev/null || { fail "$program.1.gz is not a gzip file"; continue; }
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$program")
  gzip -dc "$page" | grep -q "^\.TH $upper \"1\"" || fail "$program.1.gz is not a page of section 1"
  [ "$program" = talvo-lab ] && continue
  gzip -dc "$page" | grep -q '^\.SH "EXIT STATUS"' || fail "$program.1.gz has no EXIT STATUS section"
done

# ---------------------------------------------------------------- desktop
# The value of a key in a desktop entry (whose one group is [Desktop Entry]).
entry() { sed -n "s/^$2=//p" "$1" | head -1; }

for program in "${programs[@]}"; do
  name=$(entry_name "$program")
  desktop=$root/usr/share/applications/$name.desktop
  [ -f "$desktop" ] || continue
  desktop-file-validate "$desktop" >"$scratch/validate" 2>&1 || fail "$name.desktop does not validate"
  # Hints are advice (two main categories are intended); errors and warnings are not.
  grep -E ': (error|warning):' "$scratch/validate" && fail "$name.desktop has errors or warnings"
  [ "$(entry "$desktop" Name)" = "${title[$program]}" ] || fail "$name.desktop Name is not '${title[$program]}'"
  [ "$(entry "$desktop" Type)" = Application ] || fail "$name.desktop is not an Application"
  exec_name=$(entry "$desktop" Exec)
  [ -x "$root/usr/bin/${exec_name%% *}" ] || fail "$name.desktop runs '$exec_name', which the package does not install"
  categories=";$(entry "$desktop" Categories)"
  for category in Education Science; do
    [[ $categories == *";$category;"* ]] || fail "$name.desktop is not in category $category"
  done
  icon=$(entry "$desktop" Icon)
  png=$root/usr/share/icons/hicolor/32x32/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "$name.desktop names icon '$icon', which is not in hicolor/32x32/apps"
  else
    [ "$(identify -format '%m %w %h' "$png")" = "PNG 32 32" ] || fail "$icon.png is not a 32x32 PNG"
    [ "$(identify -format '%k' "$png")" -le 16 ] || fail "$icon.png has more than 16 colours"
  fi
done

# ---------------------------------------------------------------- running
# A desktop shell ties a window to its entry through StartupWMClass, which must
# be the instance part of the window's WM_CLASS. The wait is a bound for a
# program that never shows one, long enough for a start on two busy cores.
window_class() {
  local pid window instance=""
  GDK_BACKEND=x11 "$1" >/dev/null 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
  [ -n "$window" ] && instance=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\([^"]*\)".*/\1/p')
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%s' "$instance"
}
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
  for program in "${programs[@]}"; do
    desktop=$root/usr/share/applications/$(entry_name "$program").desktop
    [ -x "$root/usr/bin/$program" ] && [ -f "$desktop" ] || continue
    instance=$(window_class "$root/usr/bin/$program")
    [ -n "$instance" ] || { fail "usr/bin/$program showed no window"; continue; }
    [ "$instance" = "$(entry "$desktop" StartupWMClass)" ] ||
      fail "usr/bin/$program's window class is '$instance', its entry says '$(entry "$desktop" StartupWMClass)'"
  done
else
  echo "note: no display, so the installed programs were not started"
fi

# ---------------------------------------------------------------- talvo-dev
expect_field Package talvo-dev "$dev_deb"
expect_field Version "$version" "$dev_deb"
expect_field Section libdevel "$dev_deb"
expect_field Depends "talvo (= $version)" "$dev_deb"
dpkg-deb -f "$dev_deb" Description | sed -n 2p | grep -q '^ *Development files' ||
  fail "talvo-dev's description does not begin by saying it holds development files"
dpkg -x "$dev_deb" "$scratch/dev" || { echo "FAIL: dpkg -x talvo-dev"; exit 1; }
headers=$(cd "$source_headers" && find talvo -name '*.h' | sed 's|^|./usr/include/|')
expected_dev=$(printf '%s\n' "$headers" ./usr/lib/libtalvo.a ./usr/lib/pkgconfig/talvo.pc \
  ./usr/lib/cmake/Talvo/TalvoConfig.cmake ./usr/lib/cmake/Talvo/TalvoConfigVersion.cmake \
  ./usr/lib/cmake/Talvo/TalvoTargets.cmake ./usr/lib/cmake/Talvo/TalvoTargets-release.cmake \
  ./usr/share/doc/talvo-dev/copyright ./usr/share/doc/talvo-dev/changelog.gz \
  ./usr/share/lintian/overrides/talvo-dev | sort)
diff <(printf '%s\n' "$expected_dev") <(cd "$scratch/dev" && find . -type f -o -type l | sort) ||
  fail "talvo-dev holds other files than expected (< expected, > packaged)"
# The pkg-config file finds the headers and library beside it wherever the
# tree is unpacked.
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH="$scratch/dev/usr/lib/pkgconfig" pkg-config --cflags --libs talvo)
  include=$(sed -n 's/.*-I\([^ ]*\).*/\1/p' <<<"$flags")
  libdir=$(sed -n 's/.*-L\([^ ]*\).*/\1/p' <<<"$flags")
  [ -f "$include/talvo/feed_forward_net.h" ] || fail "talvo.pc's -I ($include) does not lead to the headers"
  [ -f "$libdir/libtalvo.a" ] || fail "talvo.pc's -L ($libdir) does not lead to the library"
fi

# ---------------------------------------------------------------- python3-talvo
if [ "$python" != none ]; then
  python_deb=$scratch/out/python3-talvo_${version}_$arch.deb
  python_version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  next_minor=$("$python" -c 'import sys; print("%d.%d" % (sys.version_info[0], sys.version_info[1] + 1))')
  expect_field Package python3-talvo "$python_deb"
  expect_field Section python "$python_deb"
  python_depends=$(dpkg-deb -f "$python_deb" Depends)
  for clause in "python3 (>= $python_version)" "python3 (<< $next_minor)" python3-numpy; do
    [[ ", $python_depends," == *", $clause,"* ]] || fail "python3-talvo's Depends ($python_depends) lacks '$clause'"
  done
  dpkg -x "$python_deb" "$scratch/python" || { echo "FAIL: dpkg -x python3-talvo"; exit 1; }
  suffix=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
  modules=$(cd "$scratch/python" && find . -type f -o -type l | grep -v '^\./usr/share/doc/python3-talvo/\(copyright\|changelog\.gz\)$')
  [ "$modules" = "./usr/lib/python3/dist-packages/talvo$suffix" ] ||
    fail "python3-talvo holds '$modules', expected only ./usr/lib/python3/dist-packages/talvo$suffix and its docs"
  module=$scratch/python/usr/lib/python3/dist-packages/talvo$suffix
  readelf -S "$module" | grep -q '\.symtab' && fail "the Python module is not stripped"
  got=$(cd "$scratch" && PYTHONPATH="$scratch/python/usr/lib/python3/dist-packages" "$python" -c '
import talvo
net = talvo.Network(2, 1, 1, 3)
print(talvo.__file__.startswith("'"$scratch"'/python/"), net.shape, net.evaluate([0.5, -1.0]).shape)' 2>&1)
  [ "$got" = "True (2, 1, 1, 3) (1,)" ] || fail "the packaged module does not import and evaluate: $got"
fi

# ---------------------------------------------------------------- lintian
# Debian's checker: no error and no warning in any package (an override
# shipped in the package, with its reason, is lintian's own way to accept
# a tag). Information and pedantic tags are shown, not failed.
for package in "$scratch"/out/*.deb; do
  lintian --no-cfg --display-info --fail-on none "$package" >"$scratch/lintian" 2>&1 ||
    { cat "$scratch/lintian"; fail "lintian could not check $(basename "$package")"; }
  grep -E '^[IP]: ' "$scratch/lintian" | sed 's/^/note: /'
  grep -E '^[EW]: ' "$scratch/lintian" && fail "lintian reports errors or warnings in $(basename "$package")"
done

[ $status -eq 0 ] && echo "package checks passed"
exit $status

#!/usr/bin/env bash
# Installs what is missing, cross-builds the tool and every test suite for
# Windows x86-64 with mingw-w64, runs the whole suite under wine through ctest,
# then converts the generated sample archive with the Linux and the Windows
# build and fails unless their output trees are byte-identical and their
# console lines differ only in separators and line ends, and unless the
# Windows build, its output a pipe whose reader has gone, ends quietly.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/test-windows.sh

Cross-builds for Windows x86-64, runs every test under wine and compares the
sample's output with the Linux build's. BUILD_DIR (default build/windows)
holds the Windows-target libraries, the cross build, the wine prefix and the
sample runs; LINUX_BUILD_DIR (default build/test, the test script's build)
holds the Linux build it compares with."
case ${1-} in
  -h | --help) print_usage ;;
esac
[ $# = 0 ] || usage_error "unexpected argument '$1'"

cd "$(dirname "$0")/.."
root=$(pwd)
build=$(typed_path "${BUILD_DIR:-$root/build/windows}")
linux_build=$(typed_path "${LINUX_BUILD_DIR:-$root/build/test}")
run_script scripts/install-deps-windows.sh "$build"

step "cross-building the tool and its tests for Windows in $build/build"
quietly "$build/configure.log" cmake -S . -B "$build/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DSORVANE_WINDOWS_PREFIX="$build/deps" \
  -DCMAKE_BUILD_TYPE=Debug -DSORVANE_WERROR=ON
cmake --build "$build/build"

# One wine server for the whole run, started here and stopped on the way out.
# The first program run sets up the prefix and starts wine's own services;
# neither may hold on to the output of a later test run.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# wine makes Windows file names into Linux ones through the locale's
# character set; in the C locale a name outside ASCII cannot be made at all.
export LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# A server left behind by an interrupted run of this prefix goes first; none
# running is the one failure expected here.
"$wineserver" -k >/dev/null 2>&1 || true
# A prefix is marked ready once wine has set it up; one without the mark, left
# by an interrupted setup, is set up anew.
ready="$WINEPREFIX/.sorvane-ready"
[ -f "$ready" ] || rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
at_exit '"$wineserver" -k >/dev/null 2>&1'
if [ -f "$ready" ]; then
  step "starting wine"
else
  step "setting up wine's prefix in $WINEPREFIX" "first run only"
fi
quietly "$build/wine-start.log" "$wine" cmd.exe /c exit </dev/null
touch "$ready"

# Seen once here: a test program that wine failed to start under a full
# parallel load, ending at once with no output. A test that really fails
# fails its second try too.
step "running the tests under wine"
ctest --test-dir "$build/build" --output-on-failure -j "$(nproc)" --repeat until-pass:2

# The sample archive converted by both builds, from the same relative input.
step "building the Linux converter for the comparison in $linux_build"
mkdir -p "$linux_build"
if [ ! -f "$linux_build/build.ninja" ]; then
  quietly "$linux_build/configure.log" cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON
fi
quietly "$linux_build/comparison-build.log" cmake --build "$linux_build" --target sorvane_cli make_sample
step "converting the sample with both builds"
runs="$build/sample"
rm -rf "$runs" && mkdir -p "$runs/in" "$runs/linux" "$runs/windows"
"$linux_build/bin/make_sample" "$runs/in"
(cd "$runs/linux" && "$linux_build/bin/Sorvane.CLI" ../in >../linux.out 2>../linux.err)
(cd "$runs/windows" && "$wine" "$build/build/bin/Sorvane.CLI.exe" '..\in' >../windows.out 2>../windows.err)

failed=0
if ! diff -r "$runs/linux" "$runs/windows"; then
  echo "the Windows build's output tree differs from the Linux build's" >&2
  failed=1
fi
# Each Linux line, with the Windows separator and one CR LF.
if ! sed 's|/|\\|g; s|$|\r|' "$runs/linux.out" | cmp -s - "$runs/windows.out" ||
  [ -s "$runs/linux.err" ] || [ -s "$runs/windows.err" ]; then
  echo "the Windows build's console output differs from the Linux build's:" >&2
  head -c 320 "$runs/windows.out" | od -c >&2
  cat "$runs/windows.err" >&2
  failed=1
fi
# A reader that has gone before the first line, as `| head` leaves one: the
# run ends there, quietly, with status 1. The pipe is a FIFO opened both ways,
# then closed for reading, so that no reader is left whatever the timing.
mkdir "$runs/gone"
mkfifo "$runs/gone.pipe"
exec 3<>"$runs/gone.pipe" 4>"$runs/gone.pipe"
exec 3<&-
gone=0
(cd "$runs/gone" && "$wine" "$build/build/bin/Sorvane.CLI.exe" '..\in' >&4 2>../gone.err) || gone=$?
exec 4>&-
if [ "$gone" != 1 ] || [ -s "$runs/gone.err" ] || [ -n "$(ls -A "$runs/gone")" ]; then
  echo "the Windows build, its output a pipe whose reader has gone, ended with status $gone:" >&2
  cat "$runs/gone.err" >&2
  ls -A "$runs/gone" >&2
  failed=1
fi
[ "$failed" = 0 ] || fail "the Windows build's sample run differs from the Linux build's; see above"
echo "Sample: $(find "$runs/windows" -type f | wc -l) output files byte-identical to the Linux build's; console lines end in CR LF"

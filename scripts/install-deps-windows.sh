#!/usr/bin/env bash
# Installs what the Windows build needs, from Debian's packages, when missing:
# the mingw-w64 cross compilers (posix threads), wine64 to run the tests, and
# the Windows-target libraries built into a prefix below the build directory:
# LZ4 as a static library from Debian's lz4 source package, and GoogleTest
# from Debian's googletest sources.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/install-deps-windows.sh <build directory>

The Windows-target libraries go to <build directory>/deps, built once and kept."
case ${1-} in
  -h | --help) print_usage ;;
esac
[ $# = 1 ] && [ -n "$1" ] || usage_error "takes one build directory"
build=$(typed_path "$1")

cd "$(dirname "$0")/.."
root=$(pwd)
run_script scripts/install-deps.sh
install_missing g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev

# The prefix is built under a temporary name and renamed when whole: a prefix
# without its mark, left by an older run, is built anew. The temporary prefix
# and the sources it is built from go on every way out; the logs stay.
prefix="$build/deps"
[ ! -f "$prefix/.complete" ] || exit 0
step "building LZ4 and GoogleTest for Windows from Debian's sources into $prefix" "first run only"
partial="$prefix.partial"
work="$build/deps-src"
logs="$build/deps-logs"
at_exit 'rm -rf "$partial" "$work"'
rm -rf "$prefix" "$partial" "$work" "$logs"
mkdir -p "$partial/lib/pkgconfig" "$partial/include" "$work" "$logs"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

# LZ4 from the source package of the release this machine runs, fetched from
# where the machine's own apt sources fetch that release. apt gets sources
# and state of its own below the build directory, so the machine's
# configuration stays as it is.
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
eval "$(apt-config shell machine_list Dir::Etc::SourceList/f machine_parts Dir::Etc::SourceParts/d)"
python3 scripts/release-sources.py "$codename" "$machine_list" "$machine_parts" >"$apt_dir/release.sources"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/release.sources" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
# An entry that turns out not to be Debian's archive, or cannot be reached,
# fails alone; apt-get source fails when no entry serves lz4.
if ! apt-get "${apt_options[@]}" update -qq; then
  echo "some apt entries could not be read; lz4's source is sought in the others" >&2
fi
cd "$work"
current_step="fetching the lz4 source package"
quietly "$logs/lz4-source.log" apt-get "${apt_options[@]}" source -qq lz4
cd "$root"
source_dir=$(find "$work" -maxdepth 1 -type d -name 'lz4-*' -print -quit)
[ -n "$source_dir" ] || fail "the lz4 source package did not unpack in $work"
current_step="building LZ4 for Windows"
quietly "$logs/lz4-build.log" "$cc" -O2 -c "$source_dir/lib/lz4.c" -o "$work/lz4.o"
quietly "$logs/lz4-build.log" "$ar" rcs "$partial/lib/liblz4.a" "$work/lz4.o"
cp "$source_dir/lib/lz4.h" "$partial/include/"
version=$(sed -n 's/^lz4 (\([^-)]*\).*/\1/p; T; q' "$source_dir/debian/changelog")
cat >"$partial/lib/pkgconfig/liblz4.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: lz4
Description: LZ4 block compression (static, Windows x86-64)
Version: ${version:-0}
Libs: -L\${libdir} -llz4
Cflags: -I\${includedir}
PC

# GoogleTest from the sources Debian ships, cross-compiled.
current_step="building GoogleTest for Windows"
quietly "$logs/googletest-configure.log" cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
quietly "$logs/googletest-build.log" cmake --build "$work/googletest"
quietly "$logs/googletest-install.log" cmake --install "$work/googletest" --prefix "$partial"

touch "$partial/.complete"
mv "$partial" "$prefix"

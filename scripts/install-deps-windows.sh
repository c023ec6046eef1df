#!/usr/bin/env bash
# Installs what the Windows build needs, from Debian's packages, when missing:
# the mingw-w64 cross compilers (posix threads), wine64 to run the tests, and
# the Windows-target libraries built into a prefix below the build directory:
# LZ4 as a static library from Debian's lz4 source package, and GoogleTest
# from Debian's googletest sources.
#
#   bash scripts/install-deps-windows.sh <build directory>
#
# The prefix is <build directory>/deps; it is built once and kept.
set -euo pipefail
source "$(dirname "$0")/lib/typed-paths.sh"
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(typed_path "${1:?usage: install-deps-windows.sh <build directory>}")
mkdir -p "$build"
prefix="$build/deps"

bash scripts/install-deps.sh
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

# LZ4 from the source package of the release this machine runs, fetched from
# where the machine's own apt sources fetch that release. apt gets sources
# and state of its own below the build directory, so the machine's
# configuration stays as it is.
if [ ! -f "$prefix/lib/liblz4.a" ]; then
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt_dir="$build/deps-src/apt"
  rm -rf "$build/deps-src" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
  eval "$(apt-config shell machine_list Dir::Etc::SourceList/f machine_parts Dir::Etc::SourceParts/d)"
  python3 scripts/release-sources.py "$codename" "$machine_list" "$machine_parts" >"$apt_dir/release.sources"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/release.sources" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
  # An entry that turns out not to be Debian's archive, or cannot be reached,
  # fails alone; apt-get source fails when no entry serves lz4.
  apt-get "${apt_options[@]}" update -qq || echo "some apt entries could not be read; lz4's source is sought in the others" >&2
  (cd "$build/deps-src" && apt-get "${apt_options[@]}" source -qq lz4 >/dev/null)
  source_dir=$(find "$build/deps-src" -maxdepth 1 -type d -name 'lz4-*' | head -1)
  [ -n "$source_dir" ] || { echo "the lz4 source package did not unpack" >&2; exit 1; }
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  "$cc" -O2 -c "$source_dir/lib/lz4.c" -o "$build/deps-src/lz4.o"
  "$ar" rcs "$prefix/lib/liblz4.a" "$build/deps-src/lz4.o"
  cp "$source_dir/lib/lz4.h" "$prefix/include/"
  version=$(sed -n 's/^lz4 (\([^-)]*\).*/\1/p' "$source_dir/debian/changelog" | head -1)
  cat >"$prefix/lib/pkgconfig/liblz4.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: lz4
Description: LZ4 block compression (static, Windows x86-64)
Version: ${version:-0}
Libs: -L\${libdir} -llz4
Cflags: -I\${includedir}
EOF
fi

# GoogleTest from the sources Debian ships, cross-compiled.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  rm -rf "$build/deps-src/googletest"
  cmake -S /usr/src/googletest -B "$build/deps-src/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$build/deps-src/googletest" >/dev/null
  cmake --install "$build/deps-src/googletest" >/dev/null
fi

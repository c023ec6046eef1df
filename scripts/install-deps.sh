#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when missing.
set -euo pipefail

# Every script runs this first, so that any of them works first on a fresh
# machine. clang builds the fuzz targets; its sanitizer and libFuzzer runtimes
# come in libclang-rt-dev, which clang only recommends. libicu-dev and
# unicode-data serve only the checks of the text layer's generated Unicode
# tables. python3 (with its standard library, which python3-minimal lacks)
# runs that check, scripts/release-sources.py and its test.
packages=(g++ clang libclang-rt-dev cmake ninja-build pkg-config liblz4-dev libicu-dev unicode-data python3 googletest
  libgtest-dev libbenchmark-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

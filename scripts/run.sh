#!/usr/bin/env bash
# Installs what is missing, builds Release and converts the directory given, or
# a small sample archive that the project generates. Output goes below out/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(sorvane_cli)
if cmake --build "$build" --target help | grep -q '^make_sample'; then targets+=(make_sample); fi
cmake --build "$build" --target "${targets[@]}"

if [ $# -ge 1 ]; then
  input=$(realpath "$1")
else
  input="$root/$build/sample"
  if [ -x "$build/bin/make_sample" ]; then
    rm -rf "$input" && mkdir -p "$input"
    "$build/bin/make_sample" "$input"
  else
    mkdir -p "$input"
  fi
fi
mkdir -p out
cd out
"$root/$build/bin/Sorvane.CLI" "$input"
echo "Output written below $(pwd)"

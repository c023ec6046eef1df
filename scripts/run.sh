#!/usr/bin/env bash
# Installs what is missing, builds Release and converts the directory given, or
# a small sample archive that the project generates. Output goes below out/ in
# the checkout; a relative directory counts from where the command was typed.
set -euo pipefail
source "$(dirname "$0")/lib/typed-paths.sh"
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
build=$(typed_path "${BUILD_DIR:-$root/build/release}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(sorvane_cli)
if cmake --build "$build" --target help | grep -q '^make_sample'; then targets+=(make_sample); fi
cmake --build "$build" --target "${targets[@]}"

if [ $# -ge 1 ]; then
  # The converter runs in out/, so it is given the directory as a full path;
  # one that does not exist is left for the converter to report.
  input=$(realpath -m -- "$(typed_path "$1")")
else
  input="$build/sample"
  if [ -x "$build/bin/make_sample" ]; then
    rm -rf "$input" && mkdir -p "$input"
    "$build/bin/make_sample" "$input"
  else
    mkdir -p "$input"
  fi
fi
mkdir -p out
cd out
"$build/bin/Sorvane.CLI" "$input"
echo "Output written below $(pwd)"

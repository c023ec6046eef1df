#!/usr/bin/env bash
# Installs what is missing, builds the test configuration with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test through ctest.
# BUILD_DIR (default build/test) holds the build.
set -euo pipefail
source "$(dirname "$0")/lib/typed-paths.sh"
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=$(typed_path "${BUILD_DIR:-$PWD/build/test}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON -DSORVANE_WERROR=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

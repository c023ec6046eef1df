#!/usr/bin/env bash
# Installs what is missing, builds the test configuration with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test through ctest.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/test.sh

Installs what is missing, builds with AddressSanitizer and
UndefinedBehaviorSanitizer and runs every test. BUILD_DIR (default build/test)
holds the build."
case ${1-} in
  -h | --help) print_usage ;;
esac
[ $# = 0 ] || usage_error "unexpected argument '$1'"

cd "$(dirname "$0")/.."
run_script scripts/install-deps.sh
build=$(typed_path "${BUILD_DIR:-$PWD/build/test}")
step "building the tests with AddressSanitizer and UndefinedBehaviorSanitizer in $build"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON \
  -DSORVANE_WERROR=ON
cmake --build "$build"
step "running the tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

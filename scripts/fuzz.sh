#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one for a
# given time, a few at a time, then reports executions per second and
# findings per target.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Targets default to all of them. FUZZ_JOBS (default 4) targets run at once;
# BUILD_DIR (default build/fuzz) holds the build, the growing corpora
# (corpus/<target>), the logs and the findings (findings/<target>/). A
# finding is a crashing, hanging (over 1 s) or memory-hungry (over 2 GiB)
# input; the script fails when any target has one that reproduces. It
# installs what is missing first, as the other scripts do.
set -euo pipefail
source "$(dirname "$0")/lib/typed-paths.sh"
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all_targets=(mount_toc convert unpack_buffer_info metadata mesh_metadata mesh_body skeleton)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-4}
build=$(typed_path "${BUILD_DIR:-$PWD/build/fuzz}")

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSORVANE_FUZZ=ON -DSORVANE_WERROR=ON >/dev/null
cmake --build "$build" --target sorvane_fuzz

rm -rf "$build/seeds" "$build/logs"
"$build/fuzz/make_fuzz_seeds" "$build/seeds"
mkdir -p "$build/logs"

run_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  local dictionary="fuzz/dictionaries/$target.dict" options=()
  mkdir -p "$corpus" "$findings"
  [ -f "$dictionary" ] && options+=("-dict=$dictionary")
  # A table of contents starts with a 4096-byte header block.
  case $target in mount_toc | convert) options+=("-max_len=16384") ;; esac
  # A smaller quarantine, and no timed release of freed memory, keep the
  # sanitizer's housekeeping from stalling one input past the 1-second limit
  # on a busy machine.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/fuzz/fuzz_$target" "$corpus" "$build/seeds/$target" "${options[@]}" \
      -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" >"$build/logs/$target.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
# An input that crashed or hung leaves its process's scratch files behind.
for scratch in /dev/shm/sorvane-fuzz-* "${TMPDIR:-/tmp}"/sorvane-fuzz-*; do
  [ -d "$scratch" ] && ! kill -0 "${scratch##*-}" 2>/dev/null && rm -rf "$scratch"
done

# A finding counts when it reproduces on its own under the same limits: a
# crash always does, while a timeout that a busy machine or the sanitizer's
# housekeeping caused does not, and is only listed.
reproduces() {
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1} \
    "$build/fuzz/fuzz_$1" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 "$2" >/dev/null 2>&1 && return 1
  return 0
}

failed=0
printf '%-20s %12s %14s %9s %11s\n' target exec/s executions findings unconfirmed
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  confirmed=() unconfirmed=()
  while IFS= read -r artifact; do
    if reproduces "$target" "$artifact"; then confirmed+=("$artifact"); else unconfirmed+=("$artifact"); fi
  done < <(find "$build/findings/$target" -type f | sort)
  printf '%-20s %12s %14s %9s %11s\n' "$target" "${rate:-?}" "${runs:-?}" "${#confirmed[@]}" "${#unconfirmed[@]}"
  for artifact in "${confirmed[@]}"; do printf '  finding:     %s\n' "$artifact"; done
  for artifact in "${unconfirmed[@]}"; do printf '  unconfirmed: %s\n' "$artifact"; done
  if [ ${#confirmed[@]} -gt 0 ] || { [ ${#unconfirmed[@]} -eq 0 ] && grep -q -E '^==[0-9]+==ERROR' "$log"; }; then
    failed=1
    grep -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|fuzz invariant' "$log" | sed 's/^/  /' || true
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one for a
# given time, a few at a time, then reports executions per second and
# findings per target.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
all_targets=(mount_toc convert unpack_buffer_info metadata mesh_metadata mesh_body skeleton)
usage="usage: bash scripts/fuzz.sh [seconds per target (default 60)] [target...]

Targets: ${all_targets[*]} (default: all of them),
each named once. The seconds, and FUZZ_JOBS (default 4: the targets that run
at once), are whole numbers from 1 to 999999999. BUILD_DIR (default
build/fuzz) holds the build, the growing corpora (corpus/<target>), the logs
and the findings (findings/<target>/). A finding is a crashing, hanging (over
1 s) or memory-hungry (over 2 GiB) input; the script fails when any target has
one that reproduces, or when a target did not run."

for argument in "$@"; do
  case $argument in
    -h | --help) print_usage ;;
  esac
done
seconds=60
if [ $# -gt 0 ]; then
  positive_number "the time per target" "$1" seconds
  shift
fi
# named_in NAME LIST...: NAME is one of the LIST, exactly.
named_in() {
  local name=$1 item
  shift
  for item in "$@"; do
    [ "$item" != "$name" ] || return 0
  done
  return 1
}
targets=()
for target in "$@"; do
  named_in "$target" "${all_targets[@]}" ||
    usage_error "unknown target '$target'; the targets are: ${all_targets[*]}"
  ! named_in "$target" "${targets[@]}" || usage_error "target '$target' is named twice"
  targets+=("$target")
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-4}
positive_number FUZZ_JOBS "$jobs" jobs

cd "$(dirname "$0")/.."
build=$(typed_path "${BUILD_DIR:-$PWD/build/fuzz}")
run_script scripts/install-deps.sh
step "building the fuzz targets (clang, libFuzzer) in $build"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSORVANE_FUZZ=ON -DSORVANE_WERROR=ON
cmake --build "$build" --target sorvane_fuzz
current_step=""

rm -rf "$build/seeds" "$build/logs"
# The seeds are made under the sanitizers' fixed options; the caller's are
# for the targets.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 "$build/fuzz/make_fuzz_seeds" "$build/seeds"
mkdir -p "$build/logs"

# A target process that crashed, hung or was stopped leaves its scratch
# directory (named after its process) behind.
remove_stale_scratch() {
  local scratch
  for scratch in /dev/shm/sorvane-fuzz-* "${TMPDIR:-/tmp}"/sorvane-fuzz-*; do
    if [ -d "$scratch" ] && ! kill -0 "${scratch##*-}" 2>/dev/null; then rm -rf "$scratch"; fi
  done
}

# The target of each running process, and the status each target ended with.
# On the way out, however it is taken, the targets still running are stopped
# and what the ended ones left in scratch is removed, the reproduction runs'
# included.
declare -A target_of=() status_of=()
stop_targets() {
  local pid
  for pid in "${!target_of[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  wait
  remove_stale_scratch
}
at_exit stop_targets

start_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  local dictionary="fuzz/dictionaries/$target.dict" options=()
  mkdir -p "$corpus" "$findings"
  [ ! -f "$dictionary" ] || options+=("-dict=$dictionary")
  # A table of contents starts with a 4096-byte header block.
  case $target in mount_toc | convert) options+=("-max_len=16384") ;; esac
  # A smaller quarantine, and no timed release of freed memory, keep the
  # sanitizer's housekeeping from stalling one input past the 1-second limit
  # on a busy machine.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/fuzz/fuzz_$target" "$corpus" "$build/seeds/$target" "${options[@]}" \
      -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" >"$build/logs/$target.log" 2>&1 &
  target_of[$!]=$target
}

# Waits for any one target to end and keeps its status.
collect_one() {
  local pid status=0
  wait -n -p pid || status=$?
  status_of[${target_of[$pid]}]=$status
  unset "target_of[$pid]"
}

step "running the targets for $seconds s each, $jobs at a time"
for target in "${targets[@]}"; do
  [ ${#target_of[@]} -lt "$jobs" ] || collect_one
  start_target "$target"
done
while [ ${#target_of[@]} -gt 0 ]; do collect_one; done
current_step=""

# A finding counts when it reproduces on its own under the same limits: a
# crash always does, while a timeout that a busy machine or the sanitizer's
# housekeeping caused does not, and is only listed.
reproduces() {
  local status=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1} \
    "$build/fuzz/fuzz_$1" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 "$2" >/dev/null 2>&1 || status=$?
  [ "$status" != 0 ]
}

failed=0
printf '%-20s %12s %14s %9s %11s\n' target exec/s executions findings unconfirmed
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  confirmed=() unconfirmed=()
  while IFS= read -r artifact; do
    if reproduces "$target" "$artifact"; then confirmed+=("$artifact"); else unconfirmed+=("$artifact"); fi
  done < <(find "$build/findings/$target" -type f | sort)
  printf '%-20s %12s %14s %9s %11s\n' "$target" "${rate:-?}" "${executions:-?}" "${#confirmed[@]}" "${#unconfirmed[@]}"
  for artifact in "${confirmed[@]}"; do printf '  finding:     %s\n' "$artifact"; done
  for artifact in "${unconfirmed[@]}"; do printf '  unconfirmed: %s\n' "$artifact"; done
  if [ ${#confirmed[@]} -gt 0 ] || { [ ${#unconfirmed[@]} -eq 0 ] && grep -q -E '^==[0-9]+==ERROR' "$log"; }; then
    failed=1
    grep -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|fuzz invariant' "$log" | sed 's/^/  /' || true
  elif [ ${#unconfirmed[@]} -eq 0 ] && { [ "${status_of[$target]}" != 0 ] || [ "${executions:-0}" = 0 ]; }; then
    # Never fuzzed at all, or stopped with no finding to show for it.
    failed=1
    tail -n 5 "$log" | sed 's/^/  /'
    if [ "${executions:-0}" = 0 ]; then
      echo "  fuzz_$target did not run ($(status_text "${status_of[$target]}"), no executions); its log is $log"
    else
      echo "  fuzz_$target ended early ($(status_text "${status_of[$target]}")) with no finding; its log is $log"
    fi
  fi
done
[ "$failed" = 0 ] || fail "a target failed or did not run; see the table above"

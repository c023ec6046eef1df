#!/usr/bin/env bash
# bench.sh and fuzz.sh fail, with one line naming what failed and where its
# output is, when a program they run fails or does not run, or when the
# converter writes fewer files than the set has meshes; a set that an
# interrupted generation left behind is generated anew; Ctrl-C ends a fuzz run
# with status 130 and nothing of it left running or on disk. Runs in the build
# directories that .ci/run's smoke runs have built: BENCH_BUILD_DIR (default
# build/release) and FUZZ_BUILD_DIR (default build/fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench_build=${BENCH_BUILD_DIR:-$root/build/release}
fuzz_build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
set_dir="$bench_build/data/set-1mib-1t"
work=$(mktemp -d)
trap 'rm -rf "$work" "$set_dir" "$set_dir.partial"' EXIT
failed=0

# expect NAME STATUS MESSAGE COMMAND...: the command ends with STATUS and
# prints MESSAGE; a failed bench run prints no ratio.
expect() {
  local name=$1 expected=$2 message=$3 status=0
  shift 3
  "$@" >"$work/$name.log" 2>&1 </dev/null || status=$?
  if [ "$status" != "$expected" ] || ! grep -qF -- "$message" "$work/$name.log" ||
    { [ "$expected" != 0 ] && grep -q 'ratio' "$work/$name.log"; }; then
    echo "$name: status $status, expected $expected with '$message'; it printed:" >&2
    sed 's/^/  /' "$work/$name.log" >&2
    failed=1
  fi
}
bench() {
  BUILD_DIR=$bench_build bash "$root/scripts/bench.sh" --mib 1 --tables 1 --runs 1
}

# What a generator killed part way leaves: a set under its temporary name, or
# one an earlier version marked complete with no summary written.
rm -rf "$set_dir" "$set_dir.partial"
mkdir -p "$set_dir.partial/archive_0" "$set_dir/archive_0"
touch "$set_dir/.complete" "$set_dir/.summary" "$set_dir/archive_0/bench_0.rmdtoc"
expect left-by-interrupt 0 "meshes converted: 1 of 1" bench
[ ! -e "$set_dir.partial" ] || { echo "the interrupted set's temporary directory is still there" >&2; failed=1; }
cp -r "$set_dir" "$work/pristine"

truncate -s 4096 "$set_dir/archive_0/bench_0_0.pack" "$set_dir/archive_0/bench_0_1.pack"
expect fewer-casts 1 "bench.sh: the converter wrote 0 .cast files for the set's 1 meshes; its console lines are in" bench

rm -rf "$set_dir" && cp -r "$work/pristine" "$set_dir"
truncate -s 100 "$set_dir/archive_0/bench_0.rmdtoc"
expect converter-fails 1 "bench.sh: Sorvane.CLI failed (status 1); its output is in" bench

# A target that cannot start, as when its sanitizer refuses its options.
expect fuzz-not-run 1 "fuzz_metadata did not run (status 1, no executions); its log is" \
  env ASAN_OPTIONS=include=/nonexistent/options BUILD_DIR="$fuzz_build" bash "$root/scripts/fuzz.sh" 1 metadata

# Ctrl-C, as a terminal sends it to the whole process group, while targets
# run: the run ends with 130, and neither a target nor its scratch directory
# (named after its process) is left behind.
# members: the processes of the group that still run; a zombie that only
# waits to be reaped does not.
members() {
  local proc pid state pgrp
  for proc in /proc/[0-9]*; do
    if read -r pid _ state _ pgrp _ 2>/dev/null <"$proc/stat" && [ "$pgrp" = "$group" ] && [ "$state" != Z ]; then
      echo "$pid"
    fi
  done
}
rm -rf "$fuzz_build/logs"
env --default-signal=INT setsid env BUILD_DIR="$fuzz_build" bash "$root/scripts/fuzz.sh" 60 mount_toc convert \
  >"$work/interrupted.log" 2>&1 </dev/null &
group=$!
for _ in $(seq 600); do
  grep -qs 'INITED' "$fuzz_build/logs/mount_toc.log" "$fuzz_build/logs/convert.log" && break
  sleep 0.1
done
sleep 1
running=$(members)
kill -INT -- -"$group" 2>/dev/null || true
status=0
wait "$group" || status=$?
for _ in $(seq 50); do
  [ -n "$(members)" ] || break
  sleep 0.1
done
left=""
for pid in $(members); do left+=" $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
for pid in $running; do
  for scratch in /dev/shm/sorvane-fuzz-"$pid" "${TMPDIR:-/tmp}"/sorvane-fuzz-"$pid"; do
    [ ! -e "$scratch" ] || left+=" $scratch"
  done
done
if [ "$status" != 130 ] || [ -n "$left" ]; then
  echo "fuzz.sh interrupted: status $status; left behind:${left:- nothing}" >&2
  sed 's/^/  /' "$work/interrupted.log" >&2
  kill -KILL -- -"$group" 2>/dev/null || true
  failed=1
fi
exit "$failed"

#!/usr/bin/env bash
# The scripts fail, with one line naming what failed and where its output is,
# when a step or a program they run fails or does not run; run.sh and bench.sh
# count as converted only the meshes that converted, also when a full disk
# cuts a file short, and run.sh counts nothing when its console log cannot be
# written, nor blames the converter for it; a set that an interrupted
# generation left behind is generated anew; Ctrl-C ends a fuzz or bench run
# with status 130 and nothing of it left running or on disk. Runs in the build directories that .ci/run's
# smoke runs have built: BENCH_BUILD_DIR (default build/release, which run.sh
# also builds) and FUZZ_BUILD_DIR (default build/fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench_build=${BENCH_BUILD_DIR:-$root/build/release}
fuzz_build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
bin="$bench_build/bin"
set_dir="$bench_build/data/set-1mib-1t"
work=$(mktemp -d)
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=$work
# Programs of the bench build that this test wraps (see wrap), put back on the
# way out.
wrapped=()
unwrap() {
  local program
  for program in "${wrapped[@]}"; do mv -f "$bin/$program.real" "$bin/$program"; done
  wrapped=()
}
trap 'unwrap; rm -rf "$work" "$set_dir" "$set_dir.partial" "$shm/sorvane-failed-steps-$$" "$bench_build/run.log"' EXIT
failed=0
problem() {
  echo "$1" >&2
  sed 's/^/  /' "$2" >&2
  failed=1
}

# expect NAME STATUS MESSAGE COMMAND...: the command ends with STATUS and
# prints MESSAGE; a failed bench run prints no ratio.
expect() {
  local name=$1 expected=$2 message=$3 status=0
  shift 3
  "$@" >"$work/$name.log" 2>&1 </dev/null || status=$?
  if [ "$status" != "$expected" ] || ! grep -qF -- "$message" "$work/$name.log" ||
    { [ "$expected" != 0 ] && grep -q 'ratio' "$work/$name.log"; }; then
    problem "$name: status $status, expected $expected with '$message'; it printed:" "$work/$name.log"
  fi
}
bench() {
  BUILD_DIR=$bench_build bash "$root/scripts/bench.sh" --mib 1 --tables 1 --runs 1 "$@"
}
# limited COMMAND...: runs it as on a nearly full disk: a file cannot grow past
# 16 MiB, and a write past that fails (SIGXFSZ ignored) instead of ending the
# program. The builds' own files stay below that; the set's one mesh, of
# 200,000 vertices, gives a Cast file of about 35 MiB.
limited() {
  (
    trap '' XFSZ
    ulimit -f 16384
    "$@"
  )
}
# wrap PROGRAM COMMANDS: the bench build's PROGRAM runs COMMANDS (sh) after
# the real program, which is kept as PROGRAM.real until unwrap. The wrapper
# takes the program's time, or a ninja that records link dependencies would
# find it out of date and link the program again over it.
wrap() {
  mv "$bin/$1" "$bin/$1.real"
  printf '#!/bin/sh\n"$0.real" "$@" || exit\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
  touch -r "$bin/$1.real" "$bin/$1"
  wrapped+=("$1")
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
expect fewer-meshes 1 "bench.sh: the converter converted 0 of the set's 1 meshes; its console lines, with the messages of those that failed, are in" bench

rm -rf "$set_dir" && cp -r "$work/pristine" "$set_dir"
truncate -s 100 "$set_dir/archive_0/bench_0.rmdtoc"
expect converter-fails 1 "bench.sh: Sorvane.CLI failed (status 1); its output is in" bench
rm -rf "$set_dir" && cp -r "$work/pristine" "$set_dir"

# A full disk: the mesh that failed while its file was written left that file,
# cut short, and its message names it; it is not counted as converted.
expect full-disk-bench 1 "bench.sh: the converter converted 0 of the set's 1 meshes" limited bench
mkdir "$work/mixed"
"$bin/make_sample" "$work/mixed"
cp -r "$set_dir" "$work/mixed/set"
expect full-disk-run 1 "mesh_0.binfbx.cast" limited bash "$root/scripts/run.sh" "$work/mixed"
[ "$(tail -n 1 "$work/full-disk-run.log")" = "run.sh: converted 2 of 3 meshes below $root/out; 1 failed (its message is above)" ] ||
  problem "run.sh on a full disk does not count the meshes that converted last:" "$work/full-disk-run.log"
# The console log on a full disk, while the converter converts all: the run
# fails for the log alone, and what it cannot count it does not.
rm -rf "$bench_build/run.log" && ln -s /dev/full "$bench_build/run.log"
unkept="run.sh: the converter's console could not be kept in $bench_build/run.log (No space left on device); its lines are above, but the meshes that converted are not counted"
expect log-unwritable 1 "$unkept" env BUILD_DIR="$bench_build" bash "$root/scripts/run.sh"
[ "$(tail -n 1 "$work/log-unwritable.log")" = "$unkept" ] && ! grep -qF 'converter failed' "$work/log-unwritable.log" ||
  problem "run.sh with a console log that cannot be written does not say so last, or blames the converter:" "$work/log-unwritable.log"
rm "$bench_build/run.log"

# The floor's files must match the converter's: one a byte longer fails the run.
wrap bench_floor 'f=$(find "$3" -name "*.cast" -print -quit) && printf x >>"$f"'
expect floor-differs 1 "bench.sh: the floor's output files (" bench
unwrap

# A target that cannot start, as when its sanitizer refuses its options, and
# one that stops at once with status 0 (the sanitizer's exit code set to 0).
expect fuzz-not-run 1 "fuzz_metadata did not run (status 1, no executions); its log is" \
  env ASAN_OPTIONS=include=/nonexistent/options BUILD_DIR="$fuzz_build" bash "$root/scripts/fuzz.sh" 1 metadata
expect fuzz-no-executions 1 "fuzz_metadata did not run (status 0, no executions); its log is" \
  env ASAN_OPTIONS=exitcode=0:include=/nonexistent/options BUILD_DIR="$fuzz_build" bash "$root/scripts/fuzz.sh" 1 metadata

# A build directory that cannot be made: one line, from the script whose step
# failed, naming that step; a script that called it adds none.
touch "$work/afile"
steps=(
  "run.sh|run.sh: building the converter (Release) in $work/afile: "
  "bench.sh|bench.sh: building the benchmark programs (Release) in $work/afile: "
  "fuzz.sh|fuzz.sh: building the fuzz targets (clang, libFuzzer) in $work/afile: "
  "test.sh|test.sh: building the tests with AddressSanitizer and UndefinedBehaviorSanitizer in $work/afile: "
  "test-windows.sh|install-deps-windows.sh: building LZ4 and GoogleTest for Windows from Debian's sources into $work/afile/deps: "
)
for row in "${steps[@]}"; do
  script=${row%%|*} line=${row#*|} status=0
  BUILD_DIR="$work/afile" bash "$root/scripts/$script" >"$work/step.log" 2>&1 </dev/null || status=$?
  failures=$(grep -F 'failed (' "$work/step.log" || true)
  if [ "$status" != 1 ] || [ "$(grep -cF 'failed (' "$work/step.log")" != 1 ] || [[ $failures != "$line"* ]]; then
    problem "$script with BUILD_DIR a file: status $status, not 1 with one line starting '$line':" "$work/step.log"
  fi
done

# Ctrl-C, as a terminal sends it to the whole process group.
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
# interrupt NAME READY COMMAND...: runs the command in a process group of its
# own, sends SIGINT to the group once READY (a shell test) holds, and sets
# status and left (what of the group still runs).
interrupt() {
  local name=$1 ready=$2 pid
  shift 2
  env --default-signal=INT setsid "$@" >"$work/$name.log" 2>&1 </dev/null &
  group=$!
  for _ in $(seq 600); do
    eval "$ready" && break
    sleep 0.1
  done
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
  kill -KILL -- -"$group" 2>/dev/null || true
}

# A fuzz run: neither a target nor its scratch directory (named after its
# process) is left behind.
rm -rf "$fuzz_build/logs"
interrupt fuzz-interrupted "grep -qs INITED '$fuzz_build/logs/mount_toc.log' '$fuzz_build/logs/convert.log' && sleep 1" \
  env BUILD_DIR="$fuzz_build" bash "$root/scripts/fuzz.sh" 60 mount_toc convert
for pid in $running; do
  for scratch in /dev/shm/sorvane-fuzz-"$pid" "${TMPDIR:-/tmp}"/sorvane-fuzz-"$pid"; do
    [ ! -e "$scratch" ] || left+=" $scratch"
  done
done
[ "$status" = 130 ] && [ -z "$left" ] ||
  problem "fuzz.sh interrupted: status $status; left behind:${left:- nothing}" "$work/fuzz-interrupted.log"

# A bench run, while the converter's or the floor's output tree is there:
# neither is left, in the build directory or below --out, nor an --out
# directory that the run made. Each program waits, once it has written its
# tree, until the interrupt.
outs=("" "$shm/sorvane-failed-steps-$$/out")
for program in Sorvane.CLI bench_floor; do
  wrap "$program" "touch '$work/$program-done'; sleep 60"
  for out in "${outs[@]}"; do
    rm -f "$work/$program-done"
    interrupt "bench-$program-interrupted" "[ -e '$work/$program-done' ]" \
      env BUILD_DIR="$bench_build" bash "$root/scripts/bench.sh" --mib 1 --tables 1 --runs 1 ${out:+--out "$out"}
    for tree in "$bench_build/runs/converter-out" "$bench_build/runs/floor-out" "$shm/sorvane-failed-steps-$$"; do
      [ ! -e "$tree" ] || left+=" $tree"
      rm -rf "$tree"
    done
    [ "$status" = 130 ] && [ -z "$left" ] ||
      problem "bench.sh ${out:+--out $out }interrupted in the $program's run: status $status; left behind:${left:- nothing}" \
        "$work/bench-$program-interrupted.log"
  done
  unwrap
done
exit "$failed"

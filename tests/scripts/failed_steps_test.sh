#!/usr/bin/env bash
# bench.sh and fuzz.sh fail, with one line naming what failed and where its
# output is, when a program they run fails or does not run, or when the
# converter writes fewer files than the set has meshes; and a set that an
# interrupted generation left behind is generated anew. Runs in the build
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
exit "$failed"

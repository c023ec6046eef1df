#!/usr/bin/env bash
# scripts/run.sh as the README gives it, then typed in another directory with
# a relative directory to convert: that directory counts from where it was
# typed, and the output lands below out/ in the checkout, the same as for the
# generated sample, with nothing left from an earlier run. Then the runs that
# must fail: an empty name, a directory with no table of contents, a mesh
# that cannot be converted. Builds the Release configuration as run.sh does.
set -euo pipefail
# run.sh builds in its default directory, where the sample is made.
unset BUILD_DIR
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
problem() {
  echo "$1" >&2
  sed 's/^/  /' "$2" >&2
  failed=1
}
sums() {
  (cd "$root/out" && find . -type f -exec sha256sum {} + | sort -k2)
}

mkdir -p "$root/out/stale"
echo left >"$root/out/stale/old.cast"
bash "$root/scripts/run.sh" >"$work/sample.log" 2>&1 || problem "run.sh on the sample failed:" "$work/sample.log"
sums >"$work/sample.sums"
[ ! -e "$root/out/stale" ] || problem "run.sh left an earlier run's output in out/:" "$work/sample.sums"
tail -n 1 "$work/sample.log" | grep -qx "Wrote 2 .cast files below $root/out (2 meshes, 1 table of contents)" ||
  problem "run.sh's last line does not count the sample's two outputs:" "$work/sample.log"

cp -r "$root/build/release/sample" "$work/data"
(cd "$work" && bash "$root/scripts/run.sh" data >"$work/typed.log" 2>&1) ||
  problem "run.sh with a relative directory failed:" "$work/typed.log"
grep -qx "$work/data/sample.rmdtoc" "$work/typed.log" ||
  problem "run.sh did not convert the table below the directory as typed:" "$work/typed.log"
sums >"$work/typed.sums"
cmp -s "$work/sample.sums" "$work/typed.sums" ||
  problem "the output below out/ differs from the generated sample's:" "$work/typed.sums"

# run_fails NAME MESSAGE ARGS...: run.sh ends with status 1 and MESSAGE last.
run_fails() {
  local name=$1 message=$2 status=0
  shift 2
  (cd "$work" && bash "$root/scripts/run.sh" "$@" >"$work/$name.log" 2>&1) || status=$?
  if [ "$status" != 1 ] || ! tail -n 1 "$work/$name.log" | grep -qF -- "$message"; then
    problem "run.sh ($name) ended with status $status, not 1 with '$message':" "$work/$name.log"
  fi
}
# The converter refuses an empty name itself.
run_fails empty-name "run.sh: the converter failed (status 1) after writing 0 .cast files below" ""
mkdir "$work/empty"
run_fails no-table "run.sh: no table of contents (.rmdtoc) was found below $work/empty; nothing was written" empty
# With its pack data cut short, neither mesh of the sample converts.
cp -r "$work/data" "$work/cut"
for pack in "$work/cut"/*; do
  case $pack in *.rmdtoc) ;; *) truncate -s 16 "$pack" ;; esac
done
run_fails failed-meshes "run.sh: wrote 0 .cast files below $root/out; 2 of 2 meshes failed" cut
exit "$failed"

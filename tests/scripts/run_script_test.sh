#!/usr/bin/env bash
# scripts/run.sh as the README gives it, then typed in another directory with
# a relative directory to convert: that directory counts from where it was
# typed, and the output lands below out/ in the checkout, the same as for the
# generated sample, with nothing left from an earlier run. Then the runs that
# must fail: an empty name, a directory with no table of contents, a mesh
# that cannot be converted, an out/ that links to no directory. Tables whose
# file names are not UTF-8 are counted as any other. Builds the Release
# configuration as run.sh does.
#
# The scratch directory is reached through a symbolic link whose name holds
# pattern characters, as a TMPDIR that is a link, or a checkout below such a
# name, would give: paths are compared as run.sh prints them, as fixed text.
set -euo pipefail
# run.sh builds in its default directory, where the sample is made.
unset BUILD_DIR
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
restore_out() {
  if [ -L "$root/out" ]; then rm "$root/out" && mkdir "$root/out"; fi
}
trap 'restore_out; rm -rf "$scratch"' EXIT
mkdir "$scratch/real"
work="$scratch/link [to]*"
ln -s real "$work"
failed=0
problem() {
  echo "$1" >&2
  sed 's/^/  /' "$2" >&2
  failed=1
}
sums() {
  (cd "$root/out" && find . -type f -exec sha256sum {} + | sort -k2)
}
# last_line_is LOG TEXT
last_line_is() {
  [ "$(tail -n 1 "$1")" = "$2" ]
}

# A first run on a fresh machine: the sample maker is not built yet, and the
# build's list of targets comes slowly, its end after a pause, so that a
# reader that stopped at the sample maker's name would cut it short.
rm -f "$root/build/release/bin/make_sample"
mkdir "$work/slow"
real_cmake=$(command -v cmake)
cat >"$work/slow/cmake" <<EOF
#!/bin/sh
case " \$* " in
  *" --target help "*) "$real_cmake" "\$@" || exit; sleep 0.5; echo "(end of the list)" ;;
  *) exec "$real_cmake" "\$@" ;;
esac
EOF
chmod +x "$work/slow/cmake"
mkdir -p "$root/out/stale"
echo left >"$root/out/stale/old.cast"
PATH="$work/slow:$PATH" bash "$root/scripts/run.sh" >"$work/sample.log" 2>&1 ||
  problem "run.sh on the sample failed:" "$work/sample.log"
sums >"$work/sample.sums"
[ ! -e "$root/out/stale" ] || problem "run.sh left an earlier run's output in out/:" "$work/sample.sums"
last_line_is "$work/sample.log" "Wrote 2 .cast files below $root/out (2 meshes, 1 table of contents)" ||
  problem "run.sh's last line does not count the sample's two outputs:" "$work/sample.log"

cp -r "$root/build/release/sample" "$work/data"
(cd "$work" && bash "$root/scripts/run.sh" data >"$work/typed.log" 2>&1) ||
  problem "run.sh with a relative directory failed:" "$work/typed.log"
grep -qxF -- "$work/data/sample.rmdtoc" "$work/typed.log" ||
  problem "run.sh did not convert the table below the directory as typed:" "$work/typed.log"
sums >"$work/typed.sums"
cmp -s "$work/sample.sums" "$work/typed.sums" ||
  problem "the output below out/ differs from the generated sample's:" "$work/typed.sums"

# A directory typed through a link is named as typed, not resolved.
ln -s data "$work/data-link"
(cd "$work" && bash "$root/scripts/run.sh" data-link >"$work/link.log" 2>&1) ||
  problem "run.sh through a link failed:" "$work/link.log"
grep -qxF -- "$work/data-link/sample.rmdtoc" "$work/link.log" ||
  problem "run.sh did not name the table through the link as typed:" "$work/link.log"

# out/ as a link to a directory elsewhere is emptied, written and counted
# there.
mkdir "$work/elsewhere"
echo left >"$work/elsewhere/old.cast"
rm -rf "$root/out" && ln -s "$work/elsewhere" "$root/out"
(cd "$work" && bash "$root/scripts/run.sh" data >"$work/out-link.log" 2>&1) ||
  problem "run.sh with out/ a link failed:" "$work/out-link.log"
last_line_is "$work/out-link.log" "Wrote 2 .cast files below $root/out (2 meshes, 1 table of contents)" ||
  problem "run.sh with out/ a link does not count the sample's two outputs:" "$work/out-link.log"
[ ! -e "$work/elsewhere/old.cast" ] && [ -f "$work/elsewhere/sample/props/blade.binfbx.cast" ] ||
  problem "run.sh with out/ a link did not empty and write its target:" "$work/out-link.log"
restore_out

# run_fails NAME MESSAGE ARGS...: run.sh ends with status 1 and MESSAGE last.
run_fails() {
  local name=$1 message=$2 status=0
  shift 2
  (cd "$work" && bash "$root/scripts/run.sh" "$@" >"$work/$name.log" 2>&1) || status=$?
  if [ "$status" != 1 ] || ! last_line_is "$work/$name.log" "$message"; then
    problem "run.sh ($name) ended with status $status, not 1 with '$message':" "$work/$name.log"
  fi
}
# The converter refuses an empty name itself.
run_fails empty-name "run.sh: the converter failed (status 1) after writing 0 .cast files below $root/out" ""
mkdir "$work/empty"
run_fails no-table "run.sh: no table of contents (.rmdtoc) was found below $work/empty; nothing was written" empty
# With its pack data cut short, neither mesh of the sample converts.
cp -r "$work/data" "$work/cut"
for pack in "$work/cut"/*; do
  case $pack in *.rmdtoc) ;; *) truncate -s 16 "$pack" ;; esac
done
run_fails failed-meshes "run.sh: converted 0 of 2 meshes below $root/out; 2 failed (their messages are above)" cut

# Table file names that are not UTF-8. A table's line holds its name as
# listed, its meshes' lines the name as text, with U+FFFD for each ill-formed
# sequence; each mesh counts all the same, in either order against an ASCII
# name (a directory's own tables are listed before its subdirectories'), and
# so does the one that fails in the odd-named table.
# table DIR NAME [--failing-mesh]: the sample as DIR/NAME.rmdtoc.
table() {
  mkdir -p "$1"
  "$root/build/release/bin/make_sample" "$1" ${3:+"$3"}
  mv "$1/sample.rmdtoc" "$1/$2.rmdtoc"
}
table "$work/odd-first" $'c\xe9' --failing-mesh
table "$work/odd-first/sub" world
table "$work/odd-last" world
table "$work/odd-last/sub" $'c\xe9' --failing-mesh
for order in odd-first odd-last; do
  run_fails "$order" "run.sh: converted 4 of 5 meshes below $root/out; 1 failed (its message is above)" "$order"
done
# Each kind of ill-formed sequence: a lone lead byte, a cut sequence, an
# encoded surrogate, an overlong form, bytes that are never UTF-8.
odd_names=($'a\xe9' $'b\xe2\x82' $'c\xed\xa0\x80' $'d\xc0\xaf' $'e\xf5\xff' $'f\xf0\x9f\x98')
for i in "${!odd_names[@]}"; do table "$work/odd-names/$i" "${odd_names[i]}"; done
(cd "$work" && bash "$root/scripts/run.sh" odd-names >"$work/odd-names.log" 2>&1) ||
  problem "run.sh on tables with ill-formed names failed:" "$work/odd-names.log"
last_line_is "$work/odd-names.log" "Wrote 12 .cast files below $root/out (12 meshes, 6 tables of contents)" ||
  problem "run.sh does not count every mesh of tables with ill-formed names:" "$work/odd-names.log"

# An out/ that links to a directory that is not there (a drive not mounted) is
# refused before anything is built, and the directory is not made.
rm -rf "$root/out" && ln -s "$work/unmounted/out" "$root/out"
status=0
(cd "$work" && BUILD_DIR="$work/build" bash "$root/scripts/run.sh" data >"$work/dangling.log" 2>&1) || status=$?
[ "$status" = 1 ] && [ ! -e "$work/build" ] && [ ! -e "$work/unmounted" ] &&
  [ "$(cat "$work/dangling.log")" = "run.sh: out/ is a link to $(realpath "$scratch")/real/unmounted/out, which does not exist; nothing was built or written" ] ||
  problem "run.sh with out/ a dangling link: status $status, not 1 with one line naming the link's directory, or it built or made something:" "$work/dangling.log"
restore_out
exit "$failed"

#!/usr/bin/env bash
# scripts/run.sh as the README gives it, then typed in another directory with
# a relative directory to convert: that directory counts from where it was
# typed, and the output lands below out/ in the checkout, the same as for the
# generated sample. Builds the Release configuration as run.sh does.
set -euo pipefail
# run.sh builds in its default directory, where the sample is made.
unset BUILD_DIR
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/run.sh" >"$work/sample.log"
(cd "$root/out" && find . -type f -exec sha256sum {} + | sort -k2) >"$work/sample.sums"
cp -r "$root/build/release/sample" "$work/data"

rm -rf "$root/out"
(cd "$work" && bash "$root/scripts/run.sh" data >"$work/typed.log" 2>&1) ||
  { echo "run.sh with a relative directory failed:" >&2; cat "$work/typed.log" >&2; exit 1; }
(cd "$root/out" && find . -type f -exec sha256sum {} + | sort -k2) >"$work/typed.sums"

failed=0
if ! grep -qx "$work/data/sample.rmdtoc" "$work/typed.log"; then
  echo "run.sh did not convert the table below the directory as typed:" >&2
  cat "$work/typed.log" >&2
  failed=1
fi
if ! cmp -s "$work/sample.sums" "$work/typed.sums"; then
  echo "the output below out/ differs from the generated sample's:" >&2
  diff "$work/sample.sums" "$work/typed.sums" >&2 || true
  failed=1
fi
[ "$failed" = 0 ] && echo "run.sh: a relative directory counts from where it was typed; output below $root/out"
exit "$failed"

#!/usr/bin/env bash
# What run.sh and bench.sh count from the converter's console: a mesh whose
# line a message follows failed, whatever file it left, also when the message
# is empty or runs over two lines, or ends in a mesh's extension, or when its
# table's file name is not UTF-8 (its line holds the bytes as listed, its
# meshes' lines the name with U+FFFD, EF BF BD, for each ill-formed sequence).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'

# expected "TABLES MESHES FAILED" | console lines, one per field after it
cases=(
  "0 0 0"
  "1 2 0|/data/sample.rmdtoc|sample/characters/hero/hero.binfbx|sample/props/blade.binfbx"
  "1 2 1|/data/sample.rmdtoc|sample/characters/hero/hero.binfbx|No space left on device : '/out/sample/characters/hero/hero.binfbx.cast'|sample/props/blade.binfbx"
  "2 3 2|/data/a/A.RMDTOC|/data/b.v2.rmdtoc|A/x.binfbx||b.v2/y.BINFBX|Specified argument was out of the range of valid values. (Parameter 'index')|Actual value was 7.|b.v2/z.binfbx"
  "1 2 1|/data/sample.rmdtoc|sample/a.binfbx|Could not find file: other/b.binfbx|sample/b.binfbx"
  "1 1 1|/data/sample.rmdtoc|sample/last.binfbx|"
  $'2 4 1|/data/c\xe9.rmdtoc|/data/sub/world.rmdtoc|c\xef\xbf\xbd/a.binfbx|c\xef\xbf\xbd/b.binfbx|The given key \'24580\' was not present in the dictionary.|world/a.binfbx|world/b.binfbx'
  $'2 3 1|/data/world.rmdtoc|/data/sub/x\xe2\x82\xed\xa0\x80\xc0.rmdtoc|world/a.binfbx|x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd/a.binfbx|x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd/b.binfbx|Found invalid data while decoding.'
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  expected=${fields[0]}
  # A trailing empty field is an empty last line.
  [[ $row != *'|' ]] || fields+=("")
  if [ ${#fields[@]} -gt 1 ]; then printf '%s\n' "${fields[@]:1}"; fi >"$work/console"
  actual=$(console_counts "$work/console")
  if [ "$actual" != "$expected" ]; then
    echo "counted '$actual', not '$expected', in:" >&2
    sed 's/^/  | /' "$work/console" >&2
    failed=1
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Installs what is missing, builds the converter (Release) and converts the
# directory given, or a small sample archive that the project generates, into
# out/ in the checkout.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/run.sh [--] [directory]

Installs what is missing, builds the converter (Release) and converts every
table of contents below the directory, or below a small generated sample
archive, into out/ in the checkout, which it empties first. A relative
directory counts from where the command was typed. BUILD_DIR (default
build/release) holds the build, and run.log there a copy of the console. The
last line says how many .cast files were written; the status is 1 when no
table of contents was found or a mesh failed, and the last line then counts
the meshes that converted, or when run.log could not be written, and nothing
is counted. An out/ that links to no directory is refused before building."

given=()
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) print_usage ;;
    --) shift; given+=("$@"); break ;;
    -?*) usage_error "unknown option '$1'" ;;
    *) given+=("$1"); shift ;;
  esac
done
[ ${#given[@]} -le 1 ] || usage_error "takes one directory, not ${#given[@]}"

cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/out"
if [ ${#given[@]} = 1 ]; then
  # The converter runs in out/, so it is given the directory as a full path,
  # made from where it was typed and otherwise as typed: its lines name the
  # tables below it that way. One that does not exist, or an empty name, is
  # left for it to report.
  input=${given[0]}
  if [ -n "$input" ]; then
    input=$(typed_path "$input")
    case $(realpath -m -- "$input")/ in
      "$(realpath -m -- "$out")"/*) usage_error "'${given[0]}' is in out/, which each run empties first" ;;
    esac
  fi
fi

# out/ may be a link to a directory elsewhere; one whose directory is not
# there (on a drive that is not mounted, say) is not made, but refused before
# anything is built.
if [ -L "$out" ] && [ ! -e "$out" ]; then
  fail "out/ is a link to $(realpath -m -- "$out"), which does not exist; nothing was built or written"
fi

run_script scripts/install-deps.sh
build=$(typed_path "${BUILD_DIR:-$root/build/release}")
step "building the converter (Release) in $build"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
targets=(sorvane_cli)
# The listing is read whole before it is searched: a reader that stopped at
# its match would leave the rest of it to die of SIGPIPE.
listing=$(cmake --build "$build" --target help)
if [[ $'\n'$listing == *$'\n'make_sample:* ]]; then targets+=(make_sample); fi
cmake --build "$build" --target "${targets[@]}"

if [ ${#given[@]} = 0 ]; then
  input="$build/sample"
  rm -rf "$input" && mkdir -p "$input"
  if [ -x "$build/bin/make_sample" ]; then
    "$build/bin/make_sample" "$input"
  fi
fi

# counted N ONE MANY: "1 mesh", "2 meshes".
counted() {
  if [ "$1" = 1 ]; then printf '1 %s' "$2"; else printf '%s %s' "$1" "$3"; fi
}

# out/ holds what this run writes and nothing older. It may be a link to a
# directory elsewhere; what it points to is emptied and written.
current_step="emptying $out"
if [ -d "$out" ]; then
  find "$out/" -mindepth 1 -delete
else
  mkdir "$out"
fi
cd "$out"
current_step="converting ${input:-''}"
log="$build/run.log"
# The console goes to the terminal and, through tee, into the log as it comes.
# A log that cannot take it stops nothing (tee goes on with the terminal), but
# leaves the meshes uncounted: what tee said, then both programs' statuses,
# are caught to tell that failure from the converter's.
{ ran=$("$build/bin/Sorvane.CLI" "$input" 3>&- | tee "$log" 2>&1 >&3 3>&- || printf '\n%s %s' "${PIPESTATUS[@]}"); } 3>&1
converter_status=0 log_status=0
if [[ ${ran##*$'\n'} =~ ^([0-9]+)\ ([0-9]+)$ ]]; then
  converter_status=${BASH_REMATCH[1]} log_status=${BASH_REMATCH[2]}
fi
if [ "$converter_status" != 0 ]; then
  casts=$(find "$out/" -type f -name '*.cast' | wc -l)
  fail "the converter failed ($(status_text "$converter_status")) after writing $(counted "$casts" ".cast file" ".cast files") below $out" "$converter_status"
fi
if [ "$log_status" != 0 ]; then
  said=${ran%%$'\n'*}
  reason=${said##*: }
  [ -n "$said" ] || reason="tee $(status_text "$log_status")"
  fail "the converter's console could not be kept in $log ($reason); its lines are above, but the meshes that converted are not counted"
fi
counts=$(console_counts "$log")
read -r tables meshes failed <<<"$counts"
[ "$tables" -gt 0 ] || fail "no table of contents (.rmdtoc) was found below ${input}; nothing was written"
converted=$((meshes - failed))
if [ "$failed" -gt 0 ]; then
  messages="their messages are"
  [ "$failed" != 1 ] || messages="its message is"
  fail "converted $converted of $(counted "$meshes" mesh meshes) below $out; $failed failed ($messages above)"
fi
echo "Wrote $(counted "$converted" ".cast file" ".cast files") below $out ($(counted "$meshes" mesh meshes), $(counted "$tables" "table of contents" "tables of contents"))"

#!/usr/bin/env bash
# Times the converter against its floor on a generated archive set: builds the
# Release benchmark targets, generates the set once (kept for later runs), runs
# the converter and the floor program in turn on the same warm input, and
# reports both wall times, their ratio and the converter's peak memory.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/bench.sh [--mib N] [--tables N] [--runs N] [--scale] [--micro] [--keep] [--out DIR]

  --mib N     decompressed content of the set, in MiB (default 1024; 16 for a smoke run)
  --tables N  tables of contents in the set (default 4)
  --runs N    converter and floor runs per set, in turn; the best of each counts (default 2)
  --scale     also run on a set of 2 x N MiB and 2 x the tables, and report the growth
  --micro     also run the Google Benchmark micro-benchmarks of the hot paths
  --keep      keep the output trees (they are several times larger than the input)
  --out DIR   write the output trees below DIR (default: the build directory); a
              directory in memory such as /dev/shm takes disk write-back out of both timings

Counts, BENCH_JOBS (default 4, the build's jobs) among them, are whole numbers
from 1 to 999999999. BUILD_DIR (default build-bench) holds the build, the sets
and the runs' logs. A relative DIR or BUILD_DIR counts from where the command
was typed. The run fails, with no ratio, when a program fails, when the
converter converts fewer meshes than the set has (a mesh whose message follows
its line failed, even if it left a file), or when the floor's files differ
from the converter's in number or size. The output trees are removed however
the run ends, unless --keep is given."

mib=1024
tables=4
scale=0
runs=2
micro=0
keep=0
out_root=""
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) print_usage ;;
    --mib) needs_value "$@"; positive_number "$1" "$2" mib; shift 2 ;;
    --tables) needs_value "$@"; positive_number "$1" "$2" tables; shift 2 ;;
    --runs) needs_value "$@"; positive_number "$1" "$2" runs; shift 2 ;;
    --out)
      needs_value "$@"
      [ -n "$2" ] || usage_error "--out needs a directory"
      out_root=$(typed_path "$2")
      [ ! -e "$out_root" ] || [ -d "$out_root" ] || usage_error "--out '$2' is not a directory"
      shift 2
      ;;
    --scale) scale=1; shift ;;
    --micro) micro=1; shift ;;
    --keep) keep=1; shift ;;
    *) usage_error "unknown argument '$1'" ;;
  esac
done
jobs=${BENCH_JOBS:-4}
positive_number BENCH_JOBS "$jobs" jobs

cd "$(dirname "$0")/.."
root=$(pwd)
run_script scripts/install-deps.sh
[ -x /usr/bin/time ] || fail "/usr/bin/time, from Debian's time package, is missing"
build=$(typed_path "${BUILD_DIR:-$root/build-bench}")
step "building the benchmark programs (Release) in $build"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_BENCH=ON
targets=(sorvane_cli bench_generate bench_floor)
[ "$micro" = 0 ] || targets+=(bench_micro)
quietly "$build/bench-build.log" cmake --build "$build" -j "$jobs" --target "${targets[@]}"
current_step=""
bin="$build/bin"
work="$build/runs"
outputs=${out_root:-$work}

# What one run makes is removed on every way out, Ctrl-C included: the output
# trees (unless kept), a set still being generated, and the --out directory
# itself when this run made it.
made_outputs=""
generating=""
remove_run_trees() {
  [ -z "$generating" ] || rm -rf "$generating"
  [ "$keep" = 0 ] || return 0
  rm -rf "$outputs/converter-out" "$outputs/floor-out" ${made_outputs:+"$made_outputs"}
}
at_exit remove_run_trees
if [ -n "$out_root" ]; then
  made=$out_root
  while [ ! -e "$made" ] && [ ! -L "$made" ]; do
    made_outputs=$made
    made=$(dirname "$made")
  done
fi
mkdir -p "$work" "$outputs"

# meshes_in SET: the mesh count of the generator's summary, if it wrote one.
meshes_in() {
  sed -n 's/^tables [0-9]*, meshes \([0-9]*\),.*/\1/p' "$1/.summary" 2>/dev/null || true
}

# generate MIB TABLES: sets set_name, set_dir and set_meshes. A set is
# generated once and kept: generation is not what is timed. It is written
# under a temporary name and renamed when whole, so an interrupted or failed
# generation is redone by the next run.
generate() {
  set_name="set-${1}mib-${2}t"
  set_dir="$build/data/$set_name"
  if [ -z "$(meshes_in "$set_dir")" ]; then
    step "generating $set_name in $build/data" "first run only"
    generating="$set_dir.partial"
    rm -rf "$set_dir" "$generating"
    mkdir -p "$generating"
    local status=0
    "$bin/bench_generate" "$generating" --mib "$1" --tables "$2" >"$generating/.summary" || status=$?
    [ "$status" = 0 ] ||
      fail "bench_generate failed ($(status_text "$status")); the next run generates $set_dir anew" "$status"
    mv "$generating" "$set_dir"
    generating=""
    current_step=""
  fi
  set_meshes=$(meshes_in "$set_dir")
  [ "${set_meshes:-0}" -gt 0 ] || fail "the set in $set_dir names no meshes in its .summary"
  echo "$set_name: $(cat "$set_dir/.summary")"
}

# timed LOG PROGRAM ARGS...: runs the program under /usr/bin/time with its
# output in LOG.out and LOG.err; sets figures to "wall user sys peak_kib".
timed() {
  local log=$1 status=0
  shift
  rm -f "$log.time" "$log.out" "$log.err"
  /usr/bin/time -f "%e %U %S %M" -o "$log.time" "$@" >"$log.out" 2>"$log.err" || status=$?
  if [ "$status" != 0 ]; then
    tail -n 20 "$log.err" | sed 's/^/  /' >&2
    fail "${1##*/} failed ($(status_text "$status")); its output is in $log.out and $log.err" "$status"
  fi
  figures=$(tail -n 1 "$log.time" 2>/dev/null || true)
  [[ $figures =~ ^[0-9.]+\ [0-9.]+\ [0-9.]+\ [0-9]+$ ]] ||
    fail "no time figures for ${1##*/} in $log.time"
}

# One timed converter run on a set into its own empty directory; the floor
# then writes files of the same sizes. Sets converted to the meshes that the
# console shows converted: a mesh that failed while its file was written left
# that file, cut short, so the files do not tell.
run_converter() {
  local input=$1 log=$2 out="$outputs/converter-out" counts meshes failed
  rm -rf "$out" && mkdir -p "$out" && sync
  cd "$out"
  timed "$log" "$bin/Sorvane.CLI" "$input"
  cd "$root"
  find "$out" -name '*.cast' -printf '%P\t%s\n' | sort >"$log.sizes"
  [ "$keep" = 1 ] || rm -rf "$out"
  counts=$(console_counts "$log.out")
  read -r _ meshes failed <<<"$counts"
  converted=$((meshes - failed))
  [ "$failed" = 0 ] && [ "$converted" -ge "$set_meshes" ] ||
    fail "the converter converted $converted of the set's $set_meshes meshes; its console lines, with the messages of those that failed, are in $log.out"
}

run_floor() {
  local input=$1 sizes=$2 log=$3 out="$outputs/floor-out"
  rm -rf "$out" && sync
  timed "$log" "$bin/bench_floor" "$input" "$sizes" "$out"
  find "$out" -name '*.cast' -printf '%P\t%s\n' | sort >"$log.sizes"
  [ "$keep" = 1 ] || rm -rf "$out"
  cmp -s "$sizes" "$log.sizes" ||
    fail "the floor's output files ($log.sizes) differ in number or size from the converter's ($sizes)"
}

# Converter and floor on the set just generated, in turn, $runs times each on
# the same warm input, each run starting with the other's output deleted; the
# best wall time of each counts. Sets last_figures to "converter_wall peak
# floor_wall converter_user".
compare() {
  local input=$set_dir label=$set_name i cw cu cs cm fw fu fs best_c="" best_f="" peak=0
  # Each set's runs have logs of their own, and none is left from an earlier run.
  rm -f "$work/$label"-*
  find "$input" -type f -exec cat {} + >/dev/null
  for i in $(seq "$runs"); do
    run_converter "$input" "$work/$label-converter-$i"
    read -r cw cu cs cm <<<"$figures"
    run_floor "$input" "$work/$label-converter-$i.sizes" "$work/$label-floor-$i"
    read -r fw fu fs _ <<<"$figures"
    printf '  run %d: converter %6.2f s (user %6.2f, sys %6.2f, peak %6.1f MiB)   floor %6.2f s (user %5.2f, sys %6.2f)\n' \
      "$i" "$cw" "$cu" "$cs" "$(awk -v m="$cm" 'BEGIN {print m / 1024}')" "$fw" "$fu" "$fs"
    if [ -z "$best_c" ] || awk -v a="$cw" -v b="${best_c%% *}" 'BEGIN {exit !(a < b)}'; then best_c="$cw $cu $cs"; fi
    if [ -z "$best_f" ] || awk -v a="$fw" -v b="${best_f%% *}" 'BEGIN {exit !(a < b)}'; then best_f="$fw $fu $fs"; fi
    [ "$cm" -le "$peak" ] || peak=$cm
  done

  local bytes
  bytes=$(awk -F'\t' '{s += $2} END {printf "%.0f\n", s}' "$work/$label-converter-1.sizes")
  echo "  meshes converted: $converted of $set_meshes, output $((bytes / 1048576)) MiB"
  read -r cw cu cs <<<"$best_c"
  read -r fw fu fs <<<"$best_f"
  # A time below the clock's resolution shows as 0; its ratio is not a figure.
  awk -v cw="$cw" -v cu="$cu" -v cs="$cs" -v cm="$peak" -v fw="$fw" -v fu="$fu" -v fs="$fs" '
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "n/a (floor under 0.01 s)" }
    BEGIN {
      printf "  best converter: wall %7.2f s  user %7.2f s  sys %6.2f s  peak memory %7.1f MiB\n", cw, cu, cs, cm / 1024
      printf "  best floor:     wall %7.2f s  user %7.2f s  sys %6.2f s\n", fw, fu, fs
      printf "  ratio converter / floor: wall %s  cpu %s\n", ratio(cw, fw), ratio(cu + cs, fu + fs)
    }'
  last_figures="$cw $peak $fw $cu"
}

generate "$mib" "$tables"
compare
read -r w1 m1 f1 u1 <<<"$last_figures"

if [ "$scale" = 1 ]; then
  generate $((mib * 2)) $((tables * 2))
  compare
  read -r w2 m2 f2 u2 <<<"$last_figures"
  awk -v w1="$w1" -v w2="$w2" -v m1="$m1" -v m2="$m2" -v f1="$f1" -v f2="$f2" -v u1="$u1" -v u2="$u2" '
    function times(a, b) { return b > 0 ? sprintf("x%.2f", a / b) : "n/a" }
    BEGIN {
      printf "scaling, twice the input: converter wall %s (user %s), floor wall %s, converter peak memory %s\n",
        times(w2, w1), times(u2, u1), times(f2, f1), times(m2, m1)
    }'
fi

if [ "$micro" = 1 ]; then
  step "running the micro-benchmarks"
  # Google Benchmark from 1.8 on wants the minimum time with its unit; 1.7
  # refuses the unit.
  min_time=0.2
  version=$(pkg-config --modversion benchmark)
  if printf '%s\n' 1.8 "$version" | sort -V -C; then min_time=0.2s; fi
  "$bin/bench_micro" --benchmark_min_time="$min_time"
fi

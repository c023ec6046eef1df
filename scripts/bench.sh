#!/usr/bin/env bash
# Times the converter against its floor on a generated archive set: builds the
# Release benchmark targets, generates the set once (kept for later runs), runs
# the converter and the floor program in turn on the same warm input, and
# reports both wall times, their ratio and the converter's peak memory. --scale repeats
# the comparison on a set twice as large to check that the cost stays linear.
#
#   bash scripts/bench.sh [--mib N] [--tables N] [--runs N] [--scale] [--micro] [--keep] [--out DIR]
#
# --mib N     decompressed content of the set, in MiB (default 1024; 16 for a smoke run)
# --tables N  tables of contents in the set (default 4)
# --runs N    converter and floor runs per set, in turn; the best of each counts (default 2)
# --scale     also run on a set of 2 x N MiB and 2 x the tables, and report the growth
# --micro     also run the Google Benchmark micro-benchmarks of the hot paths
# --keep      keep the output trees (they are several times larger than the input)
# --out DIR   write the output trees below DIR (default: the build directory); a
#             directory in memory such as /dev/shm takes disk write-back out of both timings
#
# BUILD_DIR (default build-bench) holds the build, the sets and the runs. A
# relative DIR or BUILD_DIR counts from where the command was typed.
set -euo pipefail
source "$(dirname "$0")/lib/typed-paths.sh"
cd "$(dirname "$0")/.."
root=$(pwd)

mib=1024
tables=4
scale=0
runs=2
micro=0
keep=0
out_root=""
while [ $# -gt 0 ]; do
  case "$1" in
    --mib) mib=$2; shift 2 ;;
    --tables) tables=$2; shift 2 ;;
    --scale) scale=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    --keep) keep=1; shift ;;
    --out) out_root=$(typed_path "$2"); shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
build=$(typed_path "${BUILD_DIR:-$root/build-bench}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_BENCH=ON >/dev/null
targets=(sorvane_cli bench_generate bench_floor)
[ "$micro" = 1 ] && targets+=(bench_micro)
cmake --build "$build" -j "${BENCH_JOBS:-4}" --target "${targets[@]}" >/dev/null
bin="$build/bin"
work="$build/runs"
outputs=${out_root:-$work}
mkdir -p "$work" "$outputs"

# The set is generated once per size and kept: generation is not what is timed.
generate() {
  local size=$1 count=$2 dir="$build/data/set-${1}mib-${2}t"
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin/bench_generate" "$dir" --mib "$size" --tables "$count" >"$dir/.summary"
    touch "$dir/.complete"
  fi
  echo "$dir"
}

# Runs a command under /usr/bin/time; prints "wall user sys peak_kib".
timed() {
  local log=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$log.time" "$@" >"$log.out" 2>"$log.err"
  cat "$log.time"
}

# One timed converter run on a set into its own empty directory; leaves the
# list of output sizes that the floor writes to match.
run_converter() {
  local input=$1 log=$2 out="$outputs/converter-out"
  rm -rf "$out" && mkdir -p "$out" && sync
  (cd "$out" && timed "$log" "$bin/Sorvane.CLI" "$input")
  find "$out" -name '*.cast' -printf '%P\t%s\n' >"$log.sizes"
  [ "$keep" = 1 ] || rm -rf "$out"
}

run_floor() {
  local input=$1 sizes=$2 log=$3 out="$outputs/floor-out"
  rm -rf "$out" && sync
  timed "$log" "$bin/bench_floor" "$input" "$sizes" "$out"
  find "$out" -name '*.cast' -printf '%P\t%s\n' | sort >"$log.sizes"
  [ "$keep" = 1 ] || rm -rf "$out"
}

# Converter and floor in turn, $runs times each on the same warm input, each
# run starting with the other's output deleted; the best wall time of each counts.
compare() {
  local input=$1 label=$2
  find "$input" -type f -exec cat {} + >/dev/null
  local best_c="" best_f="" peak=0 c f figures
  for i in $(seq "$runs"); do
    # $(...) waits for the whole run, clean-up included, before the next starts.
    figures=$(run_converter "$input" "$work/$label-converter-$i")
    read -r cw cu cs cm <<<"$figures"
    figures=$(run_floor "$input" "$work/$label-converter-$i.sizes" "$work/$label-floor-$i")
    read -r fw fu fs fm <<<"$figures"
    sort "$work/$label-converter-$i.sizes" | cmp -s - "$work/$label-floor-$i.sizes" ||
      { echo "the floor's output files differ in number or size from the converter's" >&2; exit 1; }
    printf '  run %d: converter %6.2f s (user %6.2f, sys %6.2f, peak %6.1f MiB)   floor %6.2f s (user %5.2f, sys %6.2f)\n' \
      "$i" "$cw" "$cu" "$cs" "$(awk -v m="$cm" 'BEGIN {print m / 1024}')" "$fw" "$fu" "$fs"
    c="$cw $cu $cs"; f="$fw $fu $fs"
    if [ -z "$best_c" ] || awk -v a="$cw" -v b="${best_c%% *}" 'BEGIN {exit !(a < b)}'; then best_c=$c; fi
    if [ -z "$best_f" ] || awk -v a="$fw" -v b="${best_f%% *}" 'BEGIN {exit !(a < b)}'; then best_f=$f; fi
    [ "$cm" -gt "$peak" ] && peak=$cm
  done

  local meshes casts bytes
  meshes=$(grep -c '\.binfbx$' "$work/$label-converter-1.out" || true)
  casts=$(wc -l <"$work/$label-converter-1.sizes")
  bytes=$(awk -F'\t' '{s += $2} END {printf "%.0f\n", s}' "$work/$label-converter-1.sizes")
  echo "  meshes converted: $casts of $meshes, output $((bytes / 1048576)) MiB"
  read -r cw cu cs <<<"$best_c"
  read -r fw fu fs <<<"$best_f"
  awk -v cw="$cw" -v cu="$cu" -v cs="$cs" -v cm="$peak" -v fw="$fw" -v fu="$fu" -v fs="$fs" 'BEGIN {
    printf "  best converter: wall %7.2f s  user %7.2f s  sys %6.2f s  peak memory %7.1f MiB\n", cw, cu, cs, cm / 1024
    printf "  best floor:     wall %7.2f s  user %7.2f s  sys %6.2f s\n", fw, fu, fs
    printf "  ratio converter / floor: wall %.2f  cpu %.2f\n", cw / fw, (cu + cs) / (fu + fs)
  }'
  last_figures="$cw $peak $fw $cu"
}

set1=$(generate "$mib" "$tables")
echo "set-${mib}mib: $(cat "$set1/.summary")"
compare "$set1" "set-${mib}mib"
read -r w1 m1 f1 u1 <<<"$last_figures"

if [ "$scale" = 1 ]; then
  set2=$(generate $((mib * 2)) $((tables * 2)))
  echo "set-$((mib * 2))mib: $(cat "$set2/.summary")"
  compare "$set2" "set-$((mib * 2))mib"
  read -r w2 m2 f2 u2 <<<"$last_figures"
  awk -v w1="$w1" -v w2="$w2" -v m1="$m1" -v m2="$m2" -v f1="$f1" -v f2="$f2" -v u1="$u1" -v u2="$u2" 'BEGIN {
    printf "scaling, twice the input: converter wall x%.2f (user x%.2f), floor wall x%.2f, converter peak memory x%.2f\n",
      w2 / w1, u2 / u1, f2 / f1, m2 / m1
  }'
fi

if [ "$micro" = 1 ]; then
  "$bin/bench_micro" --benchmark_min_time=0.2
fi

#!/usr/bin/env bash
# Times the converter against its floor on a generated archive set: builds the
# Release benchmark targets, generates the set once (kept for later runs), runs
# the converter and then the floor program on the same warm input, and reports
# both wall times, their ratio and the converter's peak memory. --scale repeats
# the comparison on a set twice as large to check that the cost stays linear.
#
#   bash scripts/bench.sh [--mib N] [--tables N] [--scale] [--micro] [--keep]
#
# --mib N     decompressed content of the set, in MiB (default 1024; 16 for a smoke run)
# --tables N  tables of contents in the set (default 4)
# --scale     also run on a set of 2 x N MiB and 2 x the tables, and report the growth
# --micro     also run the Google Benchmark micro-benchmarks of the hot paths
# --keep      keep the output trees (they are several times larger than the input)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mib=1024
tables=4
scale=0
micro=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --mib) mib=$2; shift 2 ;;
    --tables) tables=$2; shift 2 ;;
    --scale) scale=1; shift ;;
    --micro) micro=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_BENCH=ON >/dev/null
targets=(sorvane_cli bench_generate bench_floor)
[ "$micro" = 1 ] && targets+=(bench_micro)
cmake --build "$build" -j "${BENCH_JOBS:-4}" --target "${targets[@]}" >/dev/null
bin="$root/$build/bin"
work="$root/$build/runs"
mkdir -p "$work"

# The set is generated once per size and kept: generation is not what is timed.
generate() {
  local size=$1 count=$2 dir="$root/$build/data/set-${1}mib-${2}t"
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

# Converter, then floor, on one set; prints one summary line and the figures.
compare() {
  local input=$1 label=$2
  local conv="$work/$label-converter" floor="$work/$label-floor"
  rm -rf "$conv" "$floor" && mkdir -p "$conv"
  # Warm input for both runs; outputs flushed so neither pays for the other's.
  find "$input" -type f -exec cat {} + >/dev/null
  sync
  read -r cw cu cs cm < <(cd "$conv" && timed "$work/$label-converter" "$bin/Sorvane.CLI" "$input")
  sync
  read -r fw fu fs fm < <(timed "$work/$label-floor" "$bin/bench_floor" "$input" "$conv" "$floor")
  sync

  local meshes casts conv_bytes floor_bytes
  meshes=$(grep -c '\.binfbx$' "$work/$label-converter.out" || true)
  casts=$(find "$conv" -name '*.cast' | wc -l)
  conv_bytes=$(find "$conv" -name '*.cast' -printf '%s\n' | awk '{s += $1} END {printf "%d\n", s}')
  floor_bytes=$(find "$floor" -name '*.cast' -printf '%s\n' | awk '{s += $1} END {printf "%d\n", s}')
  if [ "$conv_bytes" != "$floor_bytes" ]; then
    echo "output mismatch: converter wrote $conv_bytes bytes, floor $floor_bytes" >&2
    exit 1
  fi
  echo "$label: $(cat "$input/.summary")"
  echo "  meshes converted: $casts of $meshes, output $((conv_bytes / 1048576)) MiB"
  awk -v cw="$cw" -v cu="$cu" -v cs="$cs" -v cm="$cm" -v fw="$fw" -v fu="$fu" -v fs="$fs" -v fm="$fm" 'BEGIN {
    printf "  converter: wall %7.2f s  user %7.2f s  sys %6.2f s  peak %7.1f MiB\n", cw, cu, cs, cm / 1024
    printf "  floor:     wall %7.2f s  user %7.2f s  sys %6.2f s  peak %7.1f MiB\n", fw, fu, fs, fm / 1024
    printf "  ratio converter / floor: wall %.2f  cpu %.2f\n", cw / fw, (cu + cs) / (fu + fs)
  }'
  [ "$keep" = 1 ] || rm -rf "$conv" "$floor"
  last_figures="$cw $cm $fw"
}

set1=$(generate "$mib" "$tables")
compare "$set1" "set-${mib}mib"
read -r w1 m1 f1 <<<"$last_figures"

if [ "$scale" = 1 ]; then
  set2=$(generate $((mib * 2)) $((tables * 2)))
  compare "$set2" "set-$((mib * 2))mib"
  read -r w2 m2 f2 <<<"$last_figures"
  awk -v w1="$w1" -v w2="$w2" -v m1="$m1" -v m2="$m2" -v f1="$f1" -v f2="$f2" 'BEGIN {
    printf "scaling, twice the input: converter time x%.2f, floor time x%.2f, converter peak memory x%.2f\n",
      w2 / w1, f2 / f1, m2 / m1
  }'
fi

if [ "$micro" = 1 ]; then
  "$bin/bench_micro" --benchmark_min_time=0.2
fi

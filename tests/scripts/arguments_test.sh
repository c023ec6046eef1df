#!/usr/bin/env bash
# Every command refuses a wrong argument with its usage and status 2, and
# --help prints the usage with status 0, before anything is installed or
# built: the build directory each is given must not appear.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "$work/afile"

# status | script | arguments, one per field after the script, split on '|'
# (an empty field is an empty argument) | what the output must contain.
cases=(
  "2|run.sh|a|b|takes one directory, not 2"
  "2|run.sh|--bogus|unknown option '--bogus'"
  "2|run.sh|$root/out|is in out/"
  "2|run.sh|$root/out/sub/..|is in out/"
  "0|run.sh|--help|usage: bash scripts/run.sh"
  "2|bench.sh|--mib|--mib needs a value"
  "2|bench.sh|--mib|abc|--mib takes a whole number from 1 to 999999999, not 'abc'"
  "2|bench.sh|--mib|0|--mib takes a whole number from 1 to 999999999, not '0'"
  "2|bench.sh|--tables|0|--tables takes a whole number from 1 to 999999999"
  "2|bench.sh|--runs|0|--runs takes a whole number from 1 to 999999999"
  "2|bench.sh|--runs|-1|--runs takes a whole number from 1 to 999999999"
  "2|bench.sh|--mib|16|--runs|--runs needs a value"
  "2|bench.sh|--out||--out needs a directory"
  "2|bench.sh|--out|afile|--out 'afile' is not a directory"
  "2|bench.sh|--mib|99999999999999999999|--mib takes a whole number from 1 to 999999999"
  "2|bench.sh|--mib|1000000000|--mib takes a whole number from 1 to 999999999, not '1000000000'"
  "0|bench.sh|--mib|010|--help|usage: bash scripts/bench.sh"
  "2|bench.sh|--fast|unknown argument '--fast'"
  "0|bench.sh|--help|usage: bash scripts/bench.sh"
  "2|fuzz.sh|abc|the time per target takes a whole number from 1 to 999999999, not 'abc'"
  "2|fuzz.sh|0|the time per target takes a whole number from 1 to 999999999, not '0'"
  "2|fuzz.sh|1.5|the time per target takes a whole number from 1 to 999999999"
  "2|fuzz.sh|010|no_such_target|unknown target 'no_such_target'; the targets are: mount_toc convert"
  "2|fuzz.sh|5|mount_toc convert|unknown target 'mount_toc convert'"
  "2|fuzz.sh|3|convert|convert|target 'convert' is named twice"
  "0|fuzz.sh|--help|usage: bash scripts/fuzz.sh"
  "0|fuzz.sh|5|--help|usage: bash scripts/fuzz.sh"
  "2|test.sh|extra|unexpected argument 'extra'"
  "0|test.sh|--help|usage: bash scripts/test.sh"
  "2|test-windows.sh|extra|unexpected argument 'extra'"
  "0|test-windows.sh|--help|usage: bash scripts/test-windows.sh"
  "2|install-deps.sh|extra|unexpected argument 'extra'"
  "0|install-deps.sh|--help|usage: bash scripts/install-deps.sh"
  "2|install-deps-windows.sh|takes one build directory"
  "2|install-deps-windows.sh|a|b|takes one build directory"
  "0|install-deps-windows.sh|--help|usage: bash scripts/install-deps-windows.sh"
)

failed=0
# check STATUS SCRIPT ARGS... MESSAGE, with the variables in extra_env set.
extra_env=()
check() {
  local expected=$1 script=$2 message=${*: -1} status=0
  local args=("${@:3:$#-3}")
  rm -rf "$work/build" "$work/out.txt"
  # A command that took its arguments would go on to install and build; the
  # time limit stops it, and its status then fails the case.
  env BUILD_DIR="$work/build" LINUX_BUILD_DIR="$work/build" FUZZ_JOBS=1 "${extra_env[@]}" \
    timeout 20 bash "$root/scripts/$script" "${args[@]}" >"$work/out.txt" 2>&1 </dev/null || status=$?
  local problem=""
  if [ "$status" != "$expected" ]; then
    problem="status $status, not $expected"
  elif ! grep -qF -- "$message" "$work/out.txt"; then
    problem="no '$message' in its output"
  elif [ "$expected" = 2 ] && ! grep -q '^usage: ' "$work/out.txt"; then
    problem="no usage with the refusal"
  elif [ -e "$work/build" ]; then
    problem="the build directory was made"
  fi
  if [ -n "$problem" ]; then
    printf '%s%s %s: %s; it printed:\n' "${extra_env[*]:+${extra_env[*]} }" "$script" "$(printf "'%s' " "${args[@]}")" \
      "$problem" >&2
    sed 's/^/  /' "$work/out.txt" >&2
    failed=1
  fi
}

for line in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$line"
  check "${fields[@]}"
done
# A variable holding a count is checked as an argument is.
for variable in BENCH_JOBS=0 FUZZ_JOBS=x; do
  extra_env=("$variable")
  script=${variable%%_*}
  check 2 "${script,,}.sh" "${variable%%=*} takes a whole number from 1 to 999999999"
done
exit "$failed"

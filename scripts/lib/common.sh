# Sourced first by every script, before it changes directory. It gives each
# the same rules:
# - a command that fails ends the script, also inside $(...) and functions,
#   with one line naming the step and the command, and where its output is;
# - Ctrl-C (SIGINT) ends the script with status 130, SIGTERM with 143, after
#   its clean-ups, whatever the interrupted program did with the signal;
# - a path the caller gives, as an argument or in a variable such as
#   BUILD_DIR, counts from the directory where the command was typed.
set -Eeuo pipefail
shopt -s inherit_errexit

script_name=${0##*/}
typed_from=$PWD

# typed_path PATH: PATH made absolute, a relative one taken from where the
# script was started.
typed_path() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$typed_from/$1" ;;
  esac
}

# Arguments. Each script sets `usage` to its usage text before parsing.
usage=""
print_usage() {
  printf '%s\n' "$usage"
  exit 0
}
usage_error() {
  printf '%s: %s\n%s\n' "$script_name" "$1" "$usage" >&2
  exit 2
}
# needs_value FLAG ARGS...: the flag at the front of ARGS has a value after it.
needs_value() {
  [ $# -ge 2 ] || usage_error "$1 needs a value"
}
# positive_number NAME VALUE VAR: sets VAR to VALUE, a whole number from 1 to
# 999999999 in decimal (leading zeros allowed, and dropped, so that shell
# arithmetic does not read it as octal; the bound keeps every sum of them
# within that arithmetic), or gives the usage.
positive_number() {
  [[ $2 =~ ^0*([1-9][0-9]{0,8})$ ]] || usage_error "$1 takes a whole number from 1 to 999999999, not '$2'"
  printf -v "$3" '%s' "${BASH_REMATCH[1]}"
}

# Steps. `step TEXT [NOTE]` says what the script does next, for a step that
# takes a while or may fail; a failure names it by TEXT.
current_step=""
step() {
  current_step=$1
  printf '%s: %s%s\n' "$script_name" "$1" "${2:+ ($2)}"
}
fail() {
  printf '%s: %s\n' "$script_name" "$1" >&2
  exit "${2:-1}"
}
# quietly LOG COMMAND...: runs one program with its output in LOG; if it
# fails, shows the end of LOG and fails the script with the program's status.
quietly() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" = 0 ] && return 0
  tail -n 40 "$log" | sed 's/^/  /' >&2
  fail "${current_step:-$1} failed ($(status_text "$status")); its whole output is in $log" "$status"
}
# status_text STATUS: "status 1", or "killed by SIGKILL" for 137.
status_text() {
  if [ "$1" -gt 128 ] && [ "$1" -lt 160 ]; then
    printf 'killed by SIG%s' "$(kill -l "$1")"
  else
    printf 'status %s' "$1"
  fi
}

# Any other command that fails. Reported by the script itself, not by a
# subshell on its way out, so that the line names the step once.
on_error() {
  local status=$1 command=$2
  [ "$BASH_SUBSHELL" = 0 ] || return 0
  trap - ERR
  fail "${current_step:+$current_step: }'$command' failed ($(status_text "$status")); its output is above" "$status"
}
trap 'on_error $? "$BASH_COMMAND"' ERR

# Clean-ups, run on every way out, the last registered first.
exit_actions=()
at_exit() {
  exit_actions+=("$1")
}
run_exit_actions() {
  local status=$? i
  trap - EXIT ERR
  set +e
  for ((i = ${#exit_actions[@]} - 1; i >= 0; i--)); do
    eval "${exit_actions[i]}"
  done
  exit "$status"
}
trap run_exit_actions EXIT

interrupted() {
  trap '' INT TERM
  printf '\n%s: interrupted\n' "$script_name" >&2
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# run_script SCRIPT ARGS...: runs another of the scripts, which reports its
# own failure in one line; this one then ends with its status and adds none.
run_script() {
  local status=0
  bash "$@" || status=$?
  [ "$status" = 0 ] || exit "$status"
}

# console_counts LOG: "TABLES MESHES FAILED", read from the converter's console
# lines in LOG. They are one line per table of contents, then one per mesh,
# its virtual path below its table's name; a mesh that failed is followed by
# its message, one line or more (an empty one when the error has no text).
# A failed mesh may have left its file behind, cut short, so only the console
# tells what converted. The lines are bytes: a table's line holds its file's
# name as listed, but its meshes' lines hold that name as text, read as UTF-8
# with U+FFFD for each maximal ill-formed part, as Python's decoder reads it.
console_counts() {
  python3 -I - "$1" <<'PY'
import sys

tables = meshes = failed = 0
tops = set()
open_mesh = False
with open(sys.argv[1], "rb") as log:
    for line in log:
        line = line.removesuffix(b"\n")
        if meshes == 0 and line.lower().endswith(b".rmdtoc"):
            name = line.rpartition(b"/")[2][: -len(b".rmdtoc")]
            tops.add(name.decode("utf-8", "replace").encode() + b"/")
            tables += 1
        elif line.lower().endswith(b".binfbx") and line[: line.find(b"/") + 1] in tops:
            meshes += 1
            open_mesh = True
        elif open_mesh:
            failed += 1
            open_mesh = False
print(tables, meshes, failed)
PY
}

# install_missing PACKAGE...: installs from Debian's packages those that are
# not fully installed. A package that an interrupted install left unpacked
# but not set up counts as missing, and dpkg finishes what it left first.
install_missing() {
  local missing=() p sudo_cmd=""
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
    $sudo_cmd dpkg --configure -a </dev/null
  fi
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

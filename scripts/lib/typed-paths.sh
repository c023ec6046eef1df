# Sourced by the scripts before they change to the checkout: a path the caller
# gives, as an argument or in a variable such as BUILD_DIR, counts from the
# directory where the command was typed, as any other command's paths do.
typed_from=$PWD

# typed_path PATH: PATH made absolute, a relative one taken from where the
# script was started.
typed_path() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$typed_from/$1" ;;
  esac
}

#!/usr/bin/env bash
# Installs what building, testing and benchmarking need, from Debian's
# packages, when missing.
#
#   bash scripts/install-deps.sh
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
usage="usage: bash scripts/install-deps.sh"
case ${1-} in
  -h | --help) print_usage ;;
esac
[ $# = 0 ] || usage_error "unexpected argument '$1'"

# Every script runs this first, so that any of them works first on a fresh
# machine. clang builds the fuzz targets; its sanitizer and libFuzzer runtimes
# come in libclang-rt-dev, which clang only recommends. libicu-dev and
# unicode-data serve only the checks of the text layer's generated Unicode
# tables. python3 runs that check, scripts/release-sources.py, the count of
# the converter's console lines and the scripts' tests, which use its
# standard library (unittest among it), named here because python3-minimal
# lacks it. time gives the benchmark /usr/bin/time, which a minimal
# installation lacks.
install_missing g++ clang libclang-rt-dev cmake ninja-build pkg-config liblz4-dev libicu-dev unicode-data python3 \
  libpython3-stdlib googletest libgtest-dev libbenchmark-dev time

#!/usr/bin/env bash
# Times ./test.sh from a clean clone on two cores, the way CI may run it.
#   tools/measure-test-time.sh cold   a new Debian 12 root (tools/fresh-root.sh): package
#                                     installation and an empty compiler cache
#   tools/measure-test-time.sh warm   a clone in a temporary folder on this machine, with this
#                                     machine's packages and compiler cache (run after a build)
# Run it as root in the checkout; it measures the committed state.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-warm}
cores=${SKYVANE_MEASURE_CORES:-0,1}
start=$SECONDS
case $mode in
  cold)
    taskset -c "$cores" tools/fresh-root.sh ./test.sh
    ;;
  warm)
    clone=$(mktemp -d "${TMPDIR:-/tmp}/skyvane-clone.XXXXXX")
    trap 'rm -rf "$clone"' EXIT
    git clone -q . "$clone/project"
    ccache -z >/dev/null
    (cd "$clone/project" && taskset -c "$cores" ./test.sh)
    ccache -s
    ;;
  *)
    echo "usage: $0 cold|warm" >&2
    exit 2
    ;;
esac
echo "measure-test-time: $mode run on cores $cores took $((SECONDS - start)) s"

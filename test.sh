#!/usr/bin/env bash
# Installs the dependencies, builds everything but the benchmarks and runs every
# test through CTest: the full build first (it holds the tracking view's widget
# tests a second time with the tracking code under AddressSanitizer and
# UndefinedBehaviorSanitizer, label "sanitized"), then the engine again under
# AddressSanitizer, then the engine's thread stress tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# One cache for the three builds, and for a clone in another folder (the
# launcher in CMakeLists.txt sets the base folder and the sloppiness). Room
# for the three builds through the environment, not by writing the user's
# ccache settings.
if command -v ccache >/dev/null; then
  max=$(ccache -k max_size 2>/dev/null || echo 0)
  case $max in
    *T) ;;
    *G) [ "${max%%.*}" -ge 20 ] 2>/dev/null || export CCACHE_MAXSIZE=20G ;;
    *) export CCACHE_MAXSIZE=20G ;;
  esac
fi

# build_and_test DIR [ctest args...] -- [cmake args...] [-- build targets...]
build_and_test() {
  local dir=$1; shift
  local ctest_args=() cmake_args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  [ $# -gt 0 ] && targets=(--target "$@")
  local start=$SECONDS
  cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}"
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  echo "($dir built in $((SECONDS - start)) s)"
  if [ "$(ctest --test-dir "$dir" -N "${ctest_args[@]}" | sed -n 's/^Total Tests: //p')" = "0" ]; then
    echo "(no tests selected in $dir)"
    return 0
  fi
  local status=0
  start=$SECONDS
  # Two tests a core: many of them wait on timers, child processes or sockets.
  ctest --test-dir "$dir" -j "$((jobs * 2))" --timeout 900 "${ctest_args[@]}" | tee -a "$summary" || status=$?
  echo "($dir tested in $((SECONDS - start)) s)"
  return $status
}

status=0
echo "== full build"
build_and_test build -- -DSKYVANE_DEBUG_INFO=OFF -DSKYVANE_BUILD_BENCH=OFF || status=1
echo "== engine under AddressSanitizer"
build_and_test build-asan -LE 'python|nosan' -- \
  -DSKYVANE_SANITIZE=address -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF || status=1
echo "== engine thread stress tests under ThreadSanitizer"
build_and_test build-tsan -L threads -- \
  -DSKYVANE_SANITIZE=thread -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF -- skyvane_threads_tests || status=1
echo "(test.sh took $SECONDS s)"

# The failed tests of all three runs again at the end, where a log's tail
# shows them, then one closing line.
awk '/^The following tests FAILED:/ { listing = 1; next }
     listing && /^[[:space:]]+[0-9]+ - / { print "FAILED:" $0; next }
     { listing = 0 }' "$summary"
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary"
exit $status

#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test through CTest:
# the full build first, then the engine again under AddressSanitizer, then the
# engine's thread stress tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# build_and_test DIR [ctest args...] -- [cmake args...]
build_and_test() {
  local dir=$1; shift
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  if [ "$(ctest --test-dir "$dir" -N "${ctest_args[@]}" | sed -n 's/^Total Tests: //p')" = "0" ]; then
    echo "(no tests selected in $dir)"
    return 0
  fi
  local status=0
  ctest --test-dir "$dir" -j "$jobs" --timeout 900 "${ctest_args[@]}" | tee -a "$summary" || status=$?
  return $status
}

status=0
echo "== full build"
build_and_test build || status=1
echo "== engine under AddressSanitizer"
build_and_test build-asan -LE 'python|nosan' -- \
  -DSKYVANE_SANITIZE=address -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF || status=1
echo "== engine thread stress tests under ThreadSanitizer"
build_and_test build-tsan -L threads -- \
  -DSKYVANE_SANITIZE=thread -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF || status=1

# One closing line over all three runs.
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary"
exit $status

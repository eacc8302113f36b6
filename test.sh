#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test through CTest:
# the full build first, then the engine again under AddressSanitizer, then the
# engine's thread stress tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

build_and_test() {
  local dir=$1; shift
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --timeout 900 "${ctest_args[@]}"
}

echo "== full build"
build_and_test build
echo "== engine under AddressSanitizer"
build_and_test build-asan -LE 'python|nosan' -- \
  -DSKYVANE_SANITIZE=address -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF
echo "== engine thread stress tests under ThreadSanitizer"
build_and_test build-tsan -L threads -- \
  -DSKYVANE_SANITIZE=thread -DSKYVANE_ENGINE_ONLY=ON -DSKYVANE_BUILD_BENCH=OFF

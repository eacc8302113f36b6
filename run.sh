#!/usr/bin/env bash
# Installs the dependencies, builds Skyvane and starts it. Every argument goes to
# the program unchanged (a document to open, -nosplash), and relative paths stay
# relative to the folder this script was started from.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
program_dir="$top/build/bin"

"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
# Everything the program finds at run time: its data and help (dependencies of
# skyvane), the time-synchronisation helper and the rotor-control plug-ins, all
# in the program folder as an install lays them out.
cmake --build "$top/build" --target skyvane chronolink skyvane_rotor_plugins skyvane-regplugin -j "$(nproc)"
# Registered for this user: the plug-ins for the tracking view, and this
# build's helper, so that a registration left by another copy does not win.
"$top/build/tools/regplugin/skyvane-regplugin" --user "$program_dir/plugins/rotor" >/dev/null
"$program_dir/chronolink" -RegServerPerUser || echo "run.sh: chronolink could not be registered; the program uses the one beside it" >&2

exec "$program_dir/skyvane" "$@"

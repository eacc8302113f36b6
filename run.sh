#!/usr/bin/env bash
# Installs the dependencies, builds Skyvane and starts it. Every argument goes to
# the program unchanged (a document to open, -nosplash), and relative paths stay
# relative to the folder this script was started from.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)

"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
cmake --build "$top/build" --target skyvane skyvane_rotor_plugins skyvane-regplugin -j "$(nproc)"
# The rotor plug-ins are registered for this user, so the tracking view finds them.
"$top/build/tools/regplugin/skyvane-regplugin" --user "$top/build/plugins/rotor" >/dev/null

exec "$top/build/bin/skyvane" "$@"

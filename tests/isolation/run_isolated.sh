#!/bin/sh
# Every test runs through this: it gets a home, settings, data, cache and runtime
# folder of its own, made empty for it and removed afterwards, so that no test
# reads or writes the user's settings (~/.config) or the machine's (/etc/xdg,
# where a root process registers system-wide). Variables a test sets itself,
# later, still win. Usage: run_isolated.sh PROGRAM [ARGUMENT...]
root=$(mktemp -d "${TMPDIR:-/tmp}/skyvane-test.XXXXXX") || exit 1
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -p "$root/home" "$root/config" "$root/config-dirs" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
HOME=$root/home
XDG_CONFIG_HOME=$root/config
XDG_CONFIG_DIRS=$root/config-dirs
XDG_DATA_HOME=$root/data
XDG_CACHE_HOME=$root/cache
XDG_RUNTIME_DIR=$root/runtime
export HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
# Started in the background so that a signal can be passed on; its standard
# input stays this shell's (a background job would otherwise read /dev/null),
# or /dev/null when this shell was started without one.
if [ -e "/proc/$$/fd/0" ]; then exec 3<&0; else exec 3</dev/null; fi
"$@" 0<&3 3<&- &
child=$!
# A signal to this shell (CTest's timeout) reaches the test too.
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' TERM
trap 'kill -INT "$child" 2>/dev/null; wait "$child"; exit 130' INT
wait "$child"

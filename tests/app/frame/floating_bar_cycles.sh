#!/usr/bin/env bash
# The floating satellite bar over many starts, checked from outside as a user
# sees it: on a virtual X display with a real window manager (openbox) and a
# busy processor. The first start has no saved bar state: the satellite bar
# must float at its first place, the screen's corner; the script then moves
# it, floats the observer bar with its float button and maximises the main
# window. Each later start opens a document with a web map and a
# globe (both make the main window's native window anew), and once they are
# open the bar must be mapped, above the main window in the window manager's
# stacking order, and within 2 px of where it was left (both bars).
#
# Run by hand, not by CTest (it needs a window manager):
#   tests/app/frame/floating_bar_cycles.sh [cycles after the first] [result folder]
# Needs xvfb-run, openbox, xdotool, wmctrl, x11-utils (xwininfo, xprop) and
# imagemagick (import); stress-ng, when installed, adds load. SKYVANE names
# the program (default build/bin/skyvane). Exit 0 when every check held; the
# log and screenshots (the second start, and any that failed) are in the
# result folder.
set -uo pipefail

cycles=${1:-50}
results=${2:-$(mktemp -d /tmp/skyvane-bar-cycles-XXXXXX)}
program=$(realpath "${SKYVANE:-build/bin/skyvane}")

if [ -z "${BAR_CYCLES_INNER:-}" ]; then
  for tool in xvfb-run openbox xdotool wmctrl xwininfo xprop import; do
    command -v "$tool" >/dev/null || { echo "floating_bar_cycles: $tool is missing" >&2; exit 2; }
  done
  mkdir -p "$results"
  BAR_CYCLES_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$cycles" "$results"
fi

log="$results/cycles.log"
: >"$log"
say() { echo "$*" | tee -a "$log"; }

work=$(mktemp -d /tmp/skyvane-bar-profile-XXXXXX)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" SKYVANE_LOG_TO_STDERR=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Corvane Technology Limited"
chmod 700 "$XDG_RUNTIME_DIR"
settings="$XDG_CONFIG_HOME/Corvane Technology Limited/Skyvane.conf"
# The satellite bar floating, without a saved place.
cat >"$settings" <<'EOF'
[SATELLITE_LIST]
STYLE=1
WIDTH=300
HEIGHT=420
EOF
chmod 600 "$settings"
document="$work/views.skv"
cat >"$document" <<'EOF'
<Skyvane VERSION="1.0.0.0" FORMAT="0"><Views><ViewGoogleMapsEmbedded/><ViewSpherical/></Views></Skyvane>
EOF

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

main_window() { xdotool search --onlyvisible --name '^Skyvane$' 2>/dev/null | tail -n 1; }
bar_window() { xdotool search --name "^$1 groups" 2>/dev/null | tail -n 1; }
position() { xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'; }
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $3}'; }
# True when the first window stands above the second in the window manager's
# stacking order (_NET_CLIENT_LIST_STACKING runs from the bottom up).
above() {
  local i=0 upper=-1 lower=-1 w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ $((w)) -eq $(($1)) ] && upper=$i
    [ $((w)) -eq $(($2)) ] && lower=$i
    i=$((i + 1))
  done
  [ "$lower" -ge 0 ] && [ "$upper" -gt "$lower" ]
}
# Checks a floating bar (Satellite or Observer) against where it must stand
# ("x y"): mapped, above the main window, within 2 px. Counts a failure.
check_bar() {
  local name=$1 wanted=$2 bar main state where front ok=yes x y wx wy
  bar=$(bar_window "$name")
  main=$(main_window)
  state=$(map_state "${bar:-0}")
  where=$(position "${bar:-0}")
  if above "${bar:-0}" "${main:-0}"; then front=yes; else front=no; fi
  [ "$state" = IsViewable ] || ok=no
  [ "$front" = yes ] || ok=no
  read -r x y <<<"$where"
  read -r wx wy <<<"$wanted"
  local dx=$((${x:-99999} - wx)) dy=$((${y:-99999} - wy))
  { [ ${dx#-} -le 2 ] && [ ${dy#-} -le 2 ]; } || ok=no
  say "cycle $cycle: $name bar ${bar:-none} ${state:-gone} at ${where:-?} (wanted $wanted), above the main window ${main:-none}: $front: $ok"
  [ "$ok" = yes ] || failures=$((failures + 1))
  [ "$ok" = yes ]
}
wait_for() { # seconds, command...
  local limit=$1; shift
  local end=$((SECONDS + limit))
  while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.5; done
  return 1
}
bar_viewable() { local b; b=$(bar_window "$1"); [ -n "$b" ] && [ "$(map_state "$b")" = IsViewable ]; }
web_engine_running() { pgrep -P "$1" -f QtWebEngineProcess >/dev/null; }

failures=0
left=""
floated=""
load_pid=""
if command -v stress-ng >/dev/null; then
  nice -n 19 stress-ng --cpu 2 --io 1 --quiet >/dev/null 2>&1 &
  load_pid=$!
fi

for cycle in $(seq 0 "$cycles"); do
  args=(-nosplash)
  [ "$cycle" -gt 0 ] && args+=("$document")
  "$program" "${args[@]}" >"$results/run-$cycle.err" 2>&1 &
  pid=$!
  wait_for 120 bar_viewable Satellite
  if [ "$cycle" -gt 0 ]; then
    # The web map and the globe make the main window's native window anew.
    wait_for 180 web_engine_running "$pid" || say "cycle $cycle: no web engine process"
    sleep 20
  else
    sleep 3
  fi
  passed=yes
  if [ "$cycle" -eq 0 ]; then
    check_bar Satellite "0 0" || passed=no
    # Where the user leaves it.
    xdotool windowmove --sync "$(bar_window Satellite)" 1180 220 2>/dev/null
    sleep 1
    left=$(position "$(bar_window Satellite)")
    say "the satellite bar left at $left"
    # The observer bar floated with its float button (the right-hand dock's
    # top title bar, the main window at its first place), never moved.
    xdotool mousemove 1378 190 click 1
    wait_for 30 bar_viewable Observer
    sleep 2
    floated=$(position "$(bar_window Observer)")
    say "the observer bar floated at ${floated:-nowhere}"
    # Maximised from now on.
    wmctrl -i -r "$(main_window)" -b add,maximized_vert,maximized_horz
    sleep 2
  else
    check_bar Satellite "$left" || passed=no
    check_bar Observer "$floated" || passed=no
  fi
  if [ "$cycle" -eq 1 ] || [ "$passed" = no ]; then
    import -window root "$results/cycle-$cycle.png" 2>/dev/null
  fi
  kill -TERM "$pid"
  if ! wait_for 60 bash -c "! kill -0 $pid 2>/dev/null"; then
    say "cycle $cycle: the program did not end on SIGTERM"
    kill -TERM "$pid"
    failures=$((failures + 1))
  fi
  wait "$pid" 2>/dev/null
done

[ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null
kill "$wm" 2>/dev/null
rm -rf "$work"
say "cycles: $((cycles + 1)), failures: $failures"
[ "$failures" -eq 0 ]

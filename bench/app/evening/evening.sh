#!/usr/bin/env bash
# The program's memory over an evening: a full-size catalogue in Passes, a
# map and the sky plot in tracks mode, the clock stepping each second, on
# a virtual display. Resident and anonymous memory are sampled every minute
# (and every 5 s, for short peaks) until the program is ended with SIGTERM;
# the goal is that from the 30th minute on the level holds within 2 %.
#
#   bench/app/evening/evening.sh [options] WORKDIR
#     --minutes M      how long the program runs (default 180)
#     --satellites N   the catalogue's size (default 30000)
#     --cores LIST     the cores it may use, as taskset takes them (default 0-2)
#     --build DIR      the build whose bin/skyvane runs (default ./build)
#
# WORKDIR (new or empty) receives the catalogue, the profile (HOME and the
# XDG folders point into it), the document, the samples, the message log and
# summary.txt. Nothing can be downloaded: the update reads the catalogue from
# its file once, at a first start that only imports it, and every service
# and proxy points at 127.0.0.1. Needs xvfb-run, python3 and taskset.
set -euo pipefail

minutes=180 satellites=30000 cores=0-2 build=build
while [ $# -gt 1 ]; do
  case $1 in
    --minutes) minutes=$2 ;;
    --satellites) satellites=$2 ;;
    --cores) cores=$2 ;;
    --build) build=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ $# -eq 1 ] || { sed -n '2,/^set /p' "$0" | sed '$d' >&2; exit 2; }
for tool in xvfb-run python3 taskset; do
  command -v $tool > /dev/null || { echo "$tool is needed" >&2; exit 2; }
done
here=$(cd "$(dirname "$0")" && pwd)
[ -d "$build" ] || { echo "no build folder $build: give one with --build" >&2; exit 2; }
program=$(cd "$build" && pwd)/bin/skyvane
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 2; }
mkdir -p "$1"
work=$(cd "$1" && pwd)
[ -z "$(ls -A "$work")" ] || { echo "$work is not empty" >&2; exit 2; }

profile=$work/profile
export HOME=$profile/home XDG_CONFIG_HOME=$profile/config XDG_DATA_HOME=$profile/data
export XDG_CACHE_HOME=$profile/cache XDG_RUNTIME_DIR=$profile/runtime
export SKYVANE_LOG_TO_STDERR=1
export http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9
export HTTPS_PROXY=http://127.0.0.1:9 no_proxy=
unset SKYVANE_DATA_HOME
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Corvane Technology Limited" "$XDG_DATA_HOME/Skyvane" "$XDG_CACHE_HOME"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
settings="$XDG_CONFIG_HOME/Corvane Technology Limited/Skyvane.conf"

echo "catalogue of $satellites satellites"
python3 "$here/evening.py" catalogue "$satellites" "$(date -u +%FT%T+00:00)" > "$work/catalogue.tle"
python3 "$here/evening.py" document "$work/catalogue.tle" "$work/evening.skv"
cat > "$settings" <<SETTINGS
[APP_SETTINGS]
UPDATE_RATE_MS=1000

[FRAME]
NORMAL_LEFT=0
NORMAL_TOP=0
NORMAL_RIGHT=1600
NORMAL_BOTTOM=1000
SHOWCMD=1

[TLE_UPDATE]
TLE_SOURCE=4
LOCAL_FILE=$work/catalogue.tle
AT_LAUNCH=1
AT_INTERVAL=0
UPDATE_SATCAT=0
UPDATE_DECAYS=0
UPDATE_GROUP_MEMBERSHIP=1
DELETE_DECAYS=0
DELETE_KNOWN_DECAYED=0
DELETE_DEBRIS=0

[TIME_UPDATE]
AT_LAUNCH=0
AT_INTERVAL=0

[SPACE_WEATHER]
UPDATE_PERIOD=0
SCALES_HOST=127.0.0.1
ALERTS_HOST=127.0.0.1

[SERVICES]
CELESTRAK_HOST=127.0.0.1
SPACETRACK_HOST=127.0.0.1
SETTINGS
chmod 600 "$settings"
printf '<?xml version="1.0"?>\n<Observers><ID1 NAME="Zurich" LON="8.5" LAT="47.4" ALT="500" MSK=""/></Observers>\n' \
  > "$XDG_DATA_HOME/Skyvane/ObsValues.xml"
printf '<?xml version="1.0"?>\n<ObserverGroups><Group Name="Observers"><ID1/></Group></ObserverGroups>\n' \
  > "$XDG_DATA_HOME/Skyvane/ObsGroups.xml"

# run TAG [arguments]: the program on its cores on a display of its own, in
# the background; its pid in $pid (the shell that starts it execs it), its
# display in $work/TAG.display.
run() {
  local tag=$1; shift
  # shellcheck disable=SC2016 # the inner shell expands them, on its display
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c \
    'echo "$DISPLAY $XAUTHORITY" > "$1.display"; echo $$ > "$1.pid"; shift; exec "$@"' _ "$work/$tag" \
    taskset -c "$cores" "$program" -nosplash "$@" > "$work/$tag.stdout" 2> "$work/$tag.log" &
  for _ in $(seq 100); do [ -s "$work/$tag.pid" ] && break; sleep 0.1; done
  [ -s "$work/$tag.pid" ] || { echo "the program did not start: see $work/$tag.log" >&2; exit 1; }
  pid=$(cat "$work/$tag.pid")
}

# end: SIGTERM, and the time the program has to save.
end() {
  kill -TERM "$pid"
  for _ in $(seq 60); do kill -0 "$pid" 2> /dev/null || return 0; sleep 1; done
  echo "the program did not end within a minute of SIGTERM" >&2
  exit 1
}

echo "first start: importing the catalogue"
run import
until grep -q "Updated $satellites GP data of $satellites GP data read" "$work/import.log"; do
  kill -0 "$pid" 2> /dev/null || { echo "the import start ended early: see $work/import.log" >&2; exit 1; }
  sleep 2
done
end
sed -i '/^\[TLE_UPDATE\]/,/^\[/ s/^AT_LAUNCH=1$/AT_LAUNCH=0/' "$settings"

# sample PERIOD FILE: /proc/$pid/status every PERIOD seconds while it runs.
sample() {
  local period=$1 file=$2 next
  printf 'utc\telapsed_s\tVmRSS_kB\tRssAnon_kB\n' > "$file"
  next=$(date +%s)
  while status=$(cat "/proc/$pid/status" 2> /dev/null); do
    printf '%s\t%d\t%s\t%s\n' "$(date -u +%FT%TZ)" $(($(date +%s) - start)) \
      "$(awk '$1 == "VmRSS:" { print $2 }' <<< "$status")" \
      "$(awk '$1 == "RssAnon:" { print $2 }' <<< "$status")" >> "$file"
    next=$((next + period))
    sleep $((next > $(date +%s) ? next - $(date +%s) : 0))
  done
}

echo "the evening: $minutes minutes, results in $work/summary.txt"
run evening "$work/evening.skv"
start=$(date +%s)
sample 60 "$work/samples.tsv" &
sample 5 "$work/samples_5s.tsv" &
while [ $(($(date +%s) - start)) -lt $((minutes * 60)) ]; do
  kill -0 "$pid" 2> /dev/null || { echo "the program ended by itself: see $work/evening.log" >&2; exit 1; }
  sleep 5
done
if command -v import > /dev/null; then
  read -r display xauthority < "$work/evening.display"
  DISPLAY=$display XAUTHORITY=$xauthority import -window root "$work/last_minute.png" || true
fi
stopped=$(($(date +%s) - start))
end
wait
python3 "$here/evening.py" summary "$work/samples.tsv" "$work/samples_5s.tsv" "$stopped" | tee "$work/summary.txt"

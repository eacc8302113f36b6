#!/usr/bin/env bash
# Gives the user running it a browser for web links when they have none.
#
# The program opens its help pages and web links through xdg-open. NetSurf, which
# tools/install-deps.sh installs on a machine without any browser, names itself in its
# desktop entry for web pages (text/html) but not for http and https links, so xdg-open
# would find nothing to open a link with. This makes NetSurf the handler of both
# schemes in the user's ~/.config/mimeapps.list, and says so, only when the user has
# no handler for either scheme anywhere the desktop looks: in no section of any
# mimeapps.list ([Default Applications] or [Added Associations]; the user's, the
# desktop's own and the system's), and none that xdg-mime finds. A handler of either
# scheme, even one whose desktop file is not found, leaves both schemes as they are:
# the user chose a browser, and a link must not open in another one than they chose.
# Idempotent; touches nothing but the user's mimeapps.list, and that only to add.
set -euo pipefail

desktop=netsurf-gtk.desktop
schemes=(x-scheme-handler/http x-scheme-handler/https)
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
IFS=: read -r -a config_dirs <<<"${XDG_CONFIG_DIRS:-/etc/xdg}"
IFS=: read -r -a data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"

command -v xdg-mime >/dev/null || exit 0
netsurf_found=
for dir in "$data_home" "${data_dirs[@]}"; do
  if [ -n "$dir" ] && [ -f "$dir/applications/$desktop" ]; then netsurf_found=1; break; fi
done
[ -n "$netsurf_found" ] || exit 0

# Every file that can name a handler: mimeapps.list and <desktop>-mimeapps.list in the
# configuration folders, the same and the older defaults.list under applications/ in
# the data folders.
lists=()
for dir in "$config_home" "${config_dirs[@]}"; do
  [ -n "$dir" ] && lists+=("$dir"/mimeapps.list "$dir"/*-mimeapps.list)
done
for dir in "$data_home" "${data_dirs[@]}"; do
  [ -n "$dir" ] && lists+=("$dir"/applications/mimeapps.list "$dir"/applications/*-mimeapps.list
                           "$dir"/applications/defaults.list)
done

# True when some file names a handler of the scheme: a line "scheme=app.desktop;..."
# (blanks around "=" allowed) under [Default Applications] or [Added Associations].
listed_handler() {
  local scheme=$1 file
  for file in "${lists[@]}"; do
    [ -f "$file" ] || continue
    if awk -v scheme="$scheme" '
         /^[[:space:]]*\[/ { section = $0; gsub(/^[[:space:]]+|[[:space:]]+$/, "", section); next }
         section == "[Default Applications]" || section == "[Added Associations]" {
           at = index($0, "=")
           if (at == 0) next
           key = substr($0, 1, at - 1); value = substr($0, at + 1)
           gsub(/^[[:space:]]+|[[:space:]]+$/, "", key)
           gsub(/[[:space:];]/, "", value)
           if (key == scheme && value != "") { found = 1; exit }
         }
         END { exit found ? 0 : 1 }' "$file"; then
      return 0
    fi
  done
  return 1
}

# The files first: xdg-mime takes a second a question.
for scheme in "${schemes[@]}"; do
  listed_handler "$scheme" && exit 0
done
for scheme in "${schemes[@]}"; do
  [ -n "$(xdg-mime query default "$scheme" 2>/dev/null)" ] && exit 0
done
xdg-mime default "$desktop" "${schemes[@]}"
echo "install-deps: no browser was set for web links: registered NetSurf ($desktop) for http and https" \
     "links of $(id -un) in $config_home/mimeapps.list"

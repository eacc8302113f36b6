#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the program need.
# Idempotent: does nothing when all are present; runs apt-get update only when one is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git clang libclang-rt-14-dev
  # lld links the large test programs several times faster than bfd
  lld
  # libraries
  libpugixml-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev liberfa-dev
  # KMZ archives
  libzip-dev
  # AVI movies (FFmpeg), and ffprobe/ffmpeg that the writer's tests read them back with
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  # views: Qt Widgets, and the globe's legacy OpenGL with GLU (Mesa)
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # the application: QML (the script engine), the fonts the splash names
  # (Liberation stands in for Arial), and what the window checks use
  qt6-declarative-dev fonts-dejavu-core fonts-liberation imagemagick
  # the embedded web map: Qt WebEngine with its page channel, and Leaflet
  # (BSD-2-Clause), copied into the program folder's WebGL at build time
  qt6-webengine-dev qt6-webchannel-dev libjs-leaflet
  # the desktop theme's SVG icons in the main window's menus and toolbar
  libqt6svg6
  # X11's client library: the floating list bars' transient-for record
  libxcb1-dev
  # rotor-control plug-ins: nm for the exported-symbol test
  binutils
  # the system's certificate bundle, which HTTPS checks every server against
  ca-certificates
  # xdg-open, through which the program opens its help pages and web links in
  # the desktop's browser
  xdg-utils
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev openssl locales
  # OpenGL tests run on a virtual X display
  xvfb xauth
  # printed tables are read back from PDF by the table tests
  poppler-utils
  # a screen reader's client hears the tables over AT-SPI: the accessibility
  # bus and registry, a private session bus with dbus-send, and pyatspi
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi
  # the Debian package's test: CPack finds the programs to scan for their
  # library dependencies with file(1)
  file
  # (no NTP server package: installing one replaces the machine's time service;
  # the time server's interoperability test fetches chrony's files itself)
  # independent oracles used by the tests (Debian's interpreter sees these)
  python3 python3-sgp4 python3-erfa
  # hamlib's rotctl: an independent encoder of the Rot2Prog frames
  libhamlib-utils
  # the sources of the reference data that tools/refdata makes at build time:
  # Natural Earth vectors (Marble), the Bright Star Catalogue and the Earth
  # images (xplanet), the constellation figures, labels and boundaries (KStars)
  marble-qt-data xplanet xplanet-images kstars-data
  # the city database's GeoNames dumps (CC BY 4.0): cities15000, admin1
  # codes and country information, which tools/citydata turns into Cities.xml
  libtimezonemap-data
)
# A machine with no browser at all (a bare server, a new root) gets a small one,
# or xdg-open would start and F1 would show nothing. A desktop keeps its own.
if ! update-alternatives --list x-www-browser >/dev/null 2>&1; then
  packages+=(netsurf-gtk)
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# NetSurf's desktop entry names it for web pages (text/html) but not for http
# and https links: the user running this gets it for both schemes only when they
# have no handler for either (a browser the user or the desktop chose stays).
"$(dirname "$0")/register-link-browser.sh"

# Generates the UTF-8 locale of a language_COUNTRY (de_DE) unless it is there, keeping
# the locales already generated.
generate_locale() {
  if ! locale -a 2>/dev/null | grep -qi "^$1\.utf-\?8\$"; then
    echo "install-deps: generating $1.UTF-8"
    as_root sed -i "s/^# *\($1.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$1.UTF-8 UTF-8" /etc/locale.gen || echo "$1.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen --keep-existing
  fi
}
# A comma-decimal locale, so the tests can prove that numbers never follow the process locale.
generate_locale de_DE
# A locale whose capital I does not fold to i (Turkish), so the tests can prove that the
# tables' name orders never follow the process locale either.
generate_locale tr_TR

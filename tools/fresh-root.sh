#!/usr/bin/env bash
# Runs a command of this checkout on a new Debian 12 system, as a new machine or CI
# sees it: a minimal root (bash and apt; no compiler, cmake, git or certificates), a
# clone of the committed state, none of this machine's packages or compiler cache.
# A green run on a used machine can hide an install step the scripts lack; this one
# cannot.
#
#   sudo tools/fresh-root.sh                      runs ./test.sh
#   sudo tools/fresh-root.sh ./run.sh -regserver  runs any command from the clone's top
#
# Needs root (debootstrap, chroot and mounts) and the network (Debian's mirror). The
# base system is made once with debootstrap and kept as a tar file; every run unpacks
# it into a folder of its own, runs the command there in a mount namespace of its own
# (its mounts end with it, whatever happens) and removes the folder afterwards.
#   SKYVANE_FRESH_ROOT_DIR    where the base system and the run folders live
#                             (default /var/tmp/skyvane-fresh-root)
#   SKYVANE_FRESH_ROOT_KEEP   1: keep the run's folder, to look into it afterwards
#   SKYVANE_FRESH_ROOT_MIRROR the Debian mirror (default: this machine's, else
#                             http://deb.debian.org/debian)
# The command's exit status is the script's.
set -euo pipefail

die() { echo "fresh-root: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run it as root (debootstrap, chroot and mounts need it)"
checkout=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || die "not inside a git checkout"
command=${*:-./test.sh}
base=${SKYVANE_FRESH_ROOT_DIR:-/var/tmp/skyvane-fresh-root}
suite=bookworm
image=$base/$suite-minbase.tar

# The mirror this machine's apt uses (deb822 or one-line sources), else Debian's own.
mirror=${SKYVANE_FRESH_ROOT_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources \
             2>/dev/null | grep -v security | head -n 1 || true)
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' \
                                 /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
fi

mkdir -p "$base"
if [ ! -s "$image" ]; then
  if ! command -v debootstrap >/dev/null; then
    echo "fresh-root: installing debootstrap (a developer tool, not a dependency of Skyvane)"
    apt-get update -qq && apt-get install -y -qq debootstrap >/dev/null
  fi
  staging=$(mktemp -d "$base/debootstrap.XXXXXX")
  echo "fresh-root: making a minimal Debian 12 ($suite) from $mirror (once; log: $base/debootstrap.log)"
  if ! debootstrap --variant=minbase "$suite" "$staging" "$mirror" >"$base/debootstrap.log" 2>&1; then
    rm -rf --one-file-system "$staging"
    die "debootstrap failed: see $base/debootstrap.log"
  fi
  # The sources of an installed Debian 12: the release, its updates and security.
  security=${mirror%/debian}/debian-security
  case $mirror in */debian) ;; *) security=http://deb.debian.org/debian-security ;; esac
  cat >"$staging/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
  tar -C "$staging" -cf "$image.part" . && mv "$image.part" "$image"
  rm -rf --one-file-system "$staging"
fi

root=$(mktemp -d "$base/run.XXXXXX")
cleanup() {
  if [ "${SKYVANE_FRESH_ROOT_KEEP:-0}" = 1 ]; then
    echo "fresh-root: kept $root"
  else
    # The mounts lived in the command's own namespace and are gone; stay on this
    # file system all the same.
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
tar -C "$root" -xf "$image"
# mktemp makes its folder for its owner alone, and the tar's own top takes
# the staging folder's mode: the root's top must let every user in, as a
# machine's does (tests run programs as another user).
chmod 755 "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Packages installed in the root start no services: they would run on this machine.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
git clone -q --no-hardlinks "$checkout" "$root/src/skyvane"
echo "fresh-root: running '$command' in $root/src/skyvane (commit $(git -C "$checkout" rev-parse --short HEAD))"

status=0
unshare --mount --propagation private -- /bin/bash -euc '
  root=$1 command=$2
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -lc "cd /src/skyvane && $command"' fresh-root "$root" "$command" || status=$?
echo "fresh-root: '$command' ended with status $status"
exit $status

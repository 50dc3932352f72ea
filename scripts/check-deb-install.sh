#!/usr/bin/env bash
# Installs build/yorvane_*.deb on a fresh Debian 12 (a debootstrap tree, made once in CHROOT),
# runs each program and reads a manual page there, then purges the package and its dependencies
# and checks that the system holds the same files as before. Needs root and the Debian mirror.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/yorvane-deb-check}
deb=$(ls "$here"/build/yorvane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no build/yorvane_*.deb: run make deb first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes a chroot and installs into it" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
if [ ! -x "$root/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
  chroot "$root" apt-get install -y -qq man-db
fi
cp "$deb" "$here/examples/christmas.dat" "$root/tmp/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
# What a package may leave: everything but the package manager's records, logs and caches, and
# /run, which is memory that every boot starts empty. The package is installed without the
# packages it only recommends (a service manager, a message bus), whose own set-up leaves files
# that are theirs, not this package's.
snapshot='find / -xdev \( -path /proc -o -path /run -o -path /tmp -o -path /var/lib/apt -o -path /var/cache/apt \
  -o -path /var/log -o -path /var/lib/dpkg -o -path /var/cache/debconf -o -path /var/cache/man \
  -o -path /var/cache/ldconfig \) -prune -o -print | sort'
chroot "$root" sh -c "$snapshot" > "$root/tmp/before.txt"
[ -s "$root/tmp/before.txt" ] || { echo "the listing of the fresh system failed" >&2; exit 1; }
chroot "$root" sh -ec '
  cd /tmp
  apt-get install -y -qq --no-install-recommends ./'"$(basename "$deb")"' > install.log
  TZ=EST5EDT yorvane-render --at "1995-12-01 10:00:00" christmas.dat
  yorvane-show --at "1995-12-01 10:00:00" --once --size 40x10 christmas.dat
  yorvane-editor --version
  MANWIDTH=80 man yorvane-render | head -n 5
  apt-get purge -y -qq yorvane > /dev/null
  apt-get autoremove --purge -y -qq > /dev/null'
chroot "$root" sh -c "$snapshot" > "$root/tmp/after.txt"
if diff "$root/tmp/before.txt" "$root/tmp/after.txt"; then
  echo "installed, ran and purged: nothing is left behind"
else
  echo "files left behind or removed (above)" >&2
  exit 1
fi

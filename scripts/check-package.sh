#!/usr/bin/env bash
# check-package.sh WORK [STAGE]: builds the Debian packages of HEAD twice (scripts/make-deb.sh),
# the second time later, in another folder, under another zone and umask, and checks that
#  - both builds made the same bytes: every .deb, the .dsc and the source tarballs;
#  - lintian --pedantic finds nothing in the .deb and the .dsc (no error, warning, info or
#    pedantic note; an override in debian/ says why on the line before it);
#  - hardening-check passes on every program of the package;
#  - with STAGE (the tree the install rules make, as package.stage lays it), the package holds
#    exactly its files and those that debhelper adds from debian/ (the copyright, the changelog,
#    the document registration and the lintian overrides).
# Exits 77 (skipped) when a tool it needs is missing, saying which.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:?usage: check-package.sh WORK [STAGE]}
stage=${2:-}
for tool in git dpkg-buildpackage dh lintian hardening-check; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is missing (see deps/debian-packages.txt)"; exit 77; }
done
git -C "$here" rev-parse --verify -q HEAD > /dev/null || { echo "SKIP: $here is no git checkout"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
first=$("$here/scripts/make-deb.sh" "$work/first")
second=$(umask 0002 && TZ=Asia/Kathmandu LC_ALL=C.UTF-8 "$here/scripts/make-deb.sh" "$work/later/second")
fail=0

# The same bytes from both builds.
for f in "$work"/first/*.deb "$work"/first/*.dsc "$work"/first/*.tar.*; do
  other="$work/later/second/$(basename "$f")"
  if ! cmp -s "$f" "$other"; then
    echo "not reproducible: $(basename "$f") differs between the two builds"
    fail=1
  fi
done

# lintian on the binary and the source package, pedantic and informational tags included.
dsc=$(ls "$work"/first/*.dsc)
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$first" "$dsc" > "$work/lintian.txt" 2>&1 ||
   grep -qE '^[EWIPX]: ' "$work/lintian.txt"; then
  echo "lintian:"
  cat "$work/lintian.txt"
  fail=1
fi

# Every program of the package with every hardening feature. Control-flow protection is built
# (-fcf-protection) but cannot show: the linker marks a program only when every object in it is
# marked, and Debian 12's C library start files (crti.o, crtn.o) are not, so hardening-check
# reports it missing in every program there, /usr/bin/ls too. It is required where they are.
cf_option=
readelf -n "$(gcc -print-file-name=crti.o)" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK' || cf_option=--nocfprotection
unpacked="$work/unpacked"
dpkg-deb -x "$first" "$unpacked"
for program in "$unpacked"/usr/bin/*; do
  if ! hardening-check $cf_option "$program" > "$work/hardening.txt" 2>&1; then
    echo "hardening-check $(basename "$program"):"
    cat "$work/hardening.txt"
    fail=1
  fi
done

if [ -n "$stage" ]; then
  (cd "$unpacked" && find usr -type f -o -type l | sort) > "$work/in-package.txt"
  (cd "$stage" && find usr -type f -o -type l; printf '%s\n' usr/share/doc/yorvane/copyright \
    usr/share/doc/yorvane/changelog.Debian.gz usr/share/doc-base/yorvane.yorvane \
    usr/share/lintian/overrides/yorvane) | sort > "$work/staged.txt"
  if ! diff "$work/staged.txt" "$work/in-package.txt"; then
    echo "the package (>) and the install rules (<) differ"
    fail=1
  fi
fi
[ $fail -eq 0 ] && echo "reproducible, lintian clean, hardened: $(basename "$first")"
exit $fail

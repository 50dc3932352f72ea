#!/usr/bin/env bash
# Builds the Debian source and binary packages of the committed tree (HEAD) in OUT (default
# build/deb): the upstream tarball yorvane_VERSION.orig.tar.gz made with `git archive`, then
# `dpkg-buildpackage -us -uc` in the tree unpacked from it. Leaves there the .dsc, the tarballs,
# the .deb files, the .buildinfo and the .changes; prints the path of the .deb.
# Uncommitted changes are not in the package: commit them first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/deb}")  # absolute: the build runs in a folder below it
cd "$here"
command -v dpkg-buildpackage > /dev/null || { echo "dpkg-buildpackage is missing (dpkg-dev)" >&2; exit 1; }
git rev-parse --verify -q HEAD > /dev/null || { echo "no commit to package" >&2; exit 1; }
if ! git diff --quiet HEAD -- 2>/dev/null; then
  echo "note: uncommitted changes are left out; the package is made of HEAD" >&2
fi
# The version of the newest changelog entry, upstream part and Debian revision.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
name=$(dpkg-parsechangelog -l debian/changelog -S Source)
rm -rf "$out"
mkdir -p "$out"
orig="$out/${name}_${upstream}.orig.tar"
# The upstream tarball holds the tree as committed, without the Debian packaging, which the
# source package adds; gzip -n leaves the name and the time out of it, so that the same commit
# always makes the same tarball.
git archive --format=tar --prefix="$name-$upstream/" -o "$orig" HEAD -- . ':(exclude)debian'
gzip -9 -n "$orig"
tar -xzf "$orig.gz" -C "$out"
git archive --format=tar --prefix="$name-$upstream/" HEAD debian | tar -xf - -C "$out"
cd "$out/$name-$upstream"
jobs=${JOBS:-$(nproc)}
DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc > "$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "dpkg-buildpackage failed: $out/build.log" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
deb="$out/${name}_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb was made" >&2; exit 1; }
echo "$deb"

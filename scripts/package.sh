#!/usr/bin/env bash
# Builds the Debian source package and the binary packages norvane,
# norvane-cli and libnorvane-dev (with their -dbgsym packages) from debian/
# with dpkg-buildpackage, into build/package/.
#   NORVANE_PACKAGE_DIR=folder   builds there instead (the folder is emptied first)
#   NORVANE_PREBUILT=folder      packages that build folder (an absolute path), configured
#                                as the packages' own build (scripts/common.sh's
#                                configure_release), instead of building again
# Extra arguments go to dpkg-buildpackage (say -Pnocheck to skip the tests).
# The sources are the files that git tracks (its index names them), as they
# stand in the working tree, so that changes not yet committed are packaged
# as the release build compiled them; a file that git does not track, new or
# ignored, never goes in (git add it first to package it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

name=$(dpkg-parsechangelog -S Source)
debian_version=$(dpkg-parsechangelog -S Version)
upstream_version=${debian_version%-*}
[ "$upstream_version" = "$norvane_version" ] \
  || fail "debian/changelog is at $upstream_version, include/norvane/version.h at $norvane_version"
# The date of the newest changelog entry stamps every file of the tarball, as
# dpkg-buildpackage stamps the packages' files with it.
epoch=$(dpkg-parsechangelog -S Timestamp)

out=${NORVANE_PACKAGE_DIR:-build/package}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/$name-$upstream_version

# The original tarball: the program's files without debian/, in a fixed order
# with fixed owners and times, so that it is the same from every clone.
git ls-files -z --cached \
  | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
  | grep -zv '^debian/' \
  | tar --null -T - --transform "s|^|$name-$upstream_version/|" --sort=name --mtime="@$epoch" \
        --owner=0 --group=0 --numeric-owner --mode=u+rw,go+r,go-w -cf - \
  | xz -6 -T1 >"$out/${name}_$upstream_version.orig.tar.xz"
tar -C "$out" -xf "$out/${name}_$upstream_version.orig.tar.xz"
cp -a debian "$tree/"

# A build without the tests says so to debhelper as well.
for argument in "$@"; do
  if [ "$argument" = -Pnocheck ]; then export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck"; fi
done
(cd "$tree" && dpkg-buildpackage -us -uc "$@")
find "$out" -maxdepth 1 -type f | LC_ALL=C sort

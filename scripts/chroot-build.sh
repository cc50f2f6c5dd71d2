#!/usr/bin/env bash
# Builds the Debian source package in a clean chroot of this machine's Debian
# release, as a maintainer's build machine would: only the packages that
# debian/control asks for are installed, and an ordinary user runs
# dpkg-buildpackage, first with the nocheck profile (and only the
# build-dependencies that it keeps), then without it, with the tests. It
# proves that debian/control names everything the build takes from the
# system.
#
# Both builds are of one unpacked tree: the first unpacks the source package
# and builds it with -Pnocheck; then the remaining build-dependencies are
# installed and dpkg-buildpackage runs again in that tree, without the
# profile and without cleaning it (-nc, with debhelper's stamps removed so
# that every step runs again): debian/rules configures the same build folder
# with the tests on, builds, runs every test and makes the packages. Ninja
# compiles only what is new or whose flags or inputs changed, so this proves
# what a second build from a fresh unpack would: the build-dependencies of
# the nocheck profile built every object that the first build kept, and the
# full set built the rest, passed the tests and made the packages. (CMake
# keeps what it found in the first configure and looks again for what it did
# not; the packages of the first set are all in the second.)
#
# The chroot (debootstrap's buildd variant, from the Debian mirror that apt
# uses here) is made once per machine under ~/.cache/norvane/chroot/; each
# check runs in a throwaway overlay of it. Two caches of that folder outlive
# the overlay, since what they hold is thrown away with it: apt's downloaded
# packages (apt still installs only what debian/control asks for), and a
# compiler cache of the chroot's own. For the compiler cache ccache is
# installed in the overlay first: it brings no headers and no build tool that
# a build could find, only libraries ccache links. The tree is always
# unpacked at one path (/home/builder/norvane), since the unity files name
# their sources by full path and ccache keys on them.
#
# What the check proves can change only with debian/control, debian/rules,
# the CMake files and the system headers that the tree includes, so a pass is
# recorded under a hash of those (and of this script), and a later run with
# the same hash says so and stops.
#   --force   builds even when this tree's hash passed before
# NORVANE_JOBS sets the build's jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${CHROOT_PACKAGES[@]}"
[ "$(id -u)" -eq 0 ] || fail "the clean build makes and enters a chroot: run it as root (sudo)"

cache=${XDG_CACHE_HOME:-$HOME/.cache}/norvane/chroot
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
base=$cache/$suite-buildd
jobs=${NORVANE_JOBS:-$(nproc)}
mkdir -p "$cache/passed"
exec 9>"$cache/lock"
flock 9

# What a build takes from the system: the build-dependencies and the rules,
# every CMake file, and each distinct #include <...> line of the tree.
tree_key() {
  {
    git ls-files -z debian/control debian/rules scripts/chroot-build.sh '*CMakeLists.txt' 'cmake/*' \
      | LC_ALL=C sort -z | xargs -0 sha256sum
    git grep -h -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' -- ':(exclude)debian' \
      | sed -E 's/[[:space:]]+/ /g; s/ $//' | LC_ALL=C sort -u
  } | sha256sum | cut -c1-32
}
key=$suite-$(tree_key)
record=$cache/passed/$key
if [ "${1:-}" != "--force" ] && [ -f "$record" ]; then
  echo "the source package built in a clean $suite chroot before under this tree's key $key:"
  cat "$record"
  exit 0
fi

# The Debian mirror that apt uses here, with its suites and keys, and nothing else.
debian_sources() {
  grep -lE 'deb\.debian\.org|/debian(-security)?/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true
}
mirror=$(sed -nE 's/^URIs: (.*\/debian)\/?$/\1/p; s/^deb (\[[^]]*\] )?([^ ]*\/debian)\/? '"$suite"' .*/\2/p' \
           $(debian_sources) | head -1)
[ -n "$mirror" ] || fail "apt uses no Debian mirror here (/etc/apt/sources.list*)"

if [ ! -f "$base/.made" ]; then
  step "the $suite chroot, once: debootstrap --variant=buildd from $mirror"
  rm -rf "$base" "$base.new"
  debootstrap --variant=buildd "$suite" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 \
    || { tail -20 "$cache/debootstrap.log"; fail "debootstrap"; }
  rm -f "$base.new/etc/apt/sources.list"
  for file in $(debian_sources); do cp "$file" "$base.new/etc/apt/sources.list.d/"; done
  printf 'APT::Install-Recommends "false";\n' >"$base.new/etc/apt/apt.conf.d/90norvane"
  chroot "$base.new" useradd --create-home --shell /bin/bash builder
  date -u +%FT%TZ >"$base.new/.made"
  mv "$base.new" "$base"
fi

# A throwaway overlay of the chroot, with the kernel's file systems in it;
# removed only once nothing is mounted below it (never through the host's
# /dev), and a run that was killed is cleared by the next one.
unmount_and_remove() {  # unmount_and_remove RUN-FOLDER
  umount -R "$1/root" 2>/dev/null || umount -lR "$1/root" 2>/dev/null || true
  if grep -qF " $1/" /proc/mounts; then echo "still mounted below $1: left in place" >&2; return; fi
  rm -rf --one-file-system "$1"
}
for stale in "$cache"/run.*; do [ -d "$stale" ] && unmount_and_remove "$stale"; done
run=$(mktemp -d "$cache/run.XXXXXX")
root=$run/root
trap 'unmount_and_remove "$run"' EXIT
mkdir -p "$run"/{upper,work,root}
mount -t overlay overlay -o "lowerdir=$base,upperdir=$run/upper,workdir=$run/work" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
# The caches that outlive the overlay: apt's packages, and the compiler cache,
# owned by the ordinary user of the chroot.
mkdir -p "$cache/apt-archives/partial" "$cache/ccache"
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
mkdir -p "$root/home/builder/.ccache"
mount --bind "$cache/ccache" "$root/home/builder/.ccache"
chroot "$root" chown builder:builder /home/builder/.ccache
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The overlay is thrown away after the build: dpkg need not sync what it unpacks.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/norvane-unsafe-io"

out=build/chroot-build
rm -rf "$out"
mkdir -p "$out"
step "the source package of this tree"
NORVANE_PACKAGE_DIR="$out/source" bash scripts/package.sh -S -d >"$out/source.log" 2>&1 \
  || { tail -20 "$out/source.log"; fail "building the source package"; }
mkdir -p "$root/home/builder/source"
cp "$out"/source/*.dsc "$out"/source/*.orig.tar.* "$out"/source/*.debian.tar.* "$root/home/builder/source/"
chroot "$root" chown -R builder:builder /home/builder/source
dsc=/home/builder/source/$(basename "$out"/source/*.dsc)

in_chroot() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# The compiler cache through CMake's launcher (debian/rules turns the
# project's own use of ccache off); its size is bounded, its statistics kept
# per run.
as_builder() {  # as_builder COMMAND: runs a shell command as the ordinary user, in their home
  chroot --userspec=builder:builder "$root" env -i PATH=/usr/bin:/bin HOME=/home/builder LANG=C.UTF-8 \
    CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=/home/builder/.ccache CCACHE_MAXSIZE=2G \
    bash -c "cd && $1"
}
step "apt-get update in the chroot, and ccache"
in_chroot apt-get update >"$out/apt-update.log" 2>&1 || { tail -20 "$out/apt-update.log"; fail "apt-get update"; }
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y ccache >>"$out/apt-update.log" 2>&1 \
  || { tail -20 "$out/apt-update.log"; fail "installing ccache in the chroot"; }
as_builder "ccache --zero-stats >/dev/null"

# build NAME [PROFILE]: the build-dependencies that the profile keeps, then
# dpkg-buildpackage in the one tree (unpacked by the first build).
build() {
  local name=$1 profile=${2:-} start=$SECONDS apt=() dpkg=
  if [ -n "$profile" ]; then apt=(--build-profiles="$profile"); dpkg="DEB_BUILD_OPTIONS=$profile dpkg-buildpackage -P$profile"
  else dpkg="rm -f debian/debhelper-build-stamp debian/*.debhelper.log && dpkg-buildpackage -nc"; fi
  step "build-dependencies ($name)"
  in_chroot env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y "${apt[@]}" "$dsc" >"$out/$name-deps.log" 2>&1 \
    || { tail -20 "$out/$name-deps.log"; fail "installing the build-dependencies ($name)"; }
  step "dpkg-buildpackage as an ordinary user ($name)"
  as_builder "{ [ -d norvane ] || dpkg-source -x $dsc norvane >/dev/null; } && cd norvane && $dpkg -us -uc -b -j$jobs" \
    >"$out/$name.log" 2>&1 \
    || { tail -40 "$out/$name.log"; fail "the build in the clean chroot ($name); its log: $out/$name.log"; }
  ls "$root/home/builder"/*.deb >/dev/null || fail "the build ($name) made no packages"
  # A distribution's build: a new warning of its compiler stays a warning.
  if grep -E -- '(^| )-Werror( |$)' "$out/$name.log" | head -3; then fail "the build ($name) compiled with -Werror"; fi
  rm -f "$root/home/builder"/*.deb "$root/home/builder"/*.ddeb
  times+="$name: $((SECONDS - start)) s; "
}
times=
build nocheck nocheck
build tests
grep -E '^[0-9]+% tests passed|tests? failed' "$out/tests.log" || fail "the build with the tests ran no tests"
as_builder "ccache --show-stats" >"$out/ccache.log" 2>&1 || true
in_chroot apt-get autoclean >/dev/null 2>&1 || true
hits=$(sed -nE 's/^ *Hits: +([0-9]+) \/ +([0-9]+).*/\1 of \2/p' "$out/ccache.log" | head -1)

{ echo "passed $(date -u +%FT%TZ) on $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ' with changes')"
  echo "chroot made ${suite} $(cat "$base/.made"); ${times%; } with $jobs jobs; compiler cache hits: ${hits:-none}"; } >"$record"
cat "$record"
echo "clean chroot build passed"

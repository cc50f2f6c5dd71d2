#!/usr/bin/env bash
# Builds the Debian source package in a clean chroot of this machine's Debian
# release, as a maintainer's build machine would: only the packages that
# debian/control asks for are installed, and an ordinary user runs
# dpkg-buildpackage, once with the nocheck profile (and only the
# build-dependencies that it keeps) and once with the tests. It proves that
# debian/control names everything the build takes from the system.
#
# The chroot (debootstrap's buildd variant, from the Debian mirror that apt
# uses here) is made once per machine under ~/.cache/norvane/; each check runs
# in a throwaway overlay of it. What the check proves can change only with
# debian/control, debian/rules, the CMake files and the system headers that the
# tree includes, so a pass is recorded under a hash of those (and of this
# script), and a later run with the same hash says so and stops.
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
as_builder() {  # as_builder COMMAND: runs a shell command as the ordinary user, in their home
  chroot --userspec=builder:builder "$root" env -i PATH=/usr/bin:/bin HOME=/home/builder LANG=C.UTF-8 \
    bash -c "cd && $1"
}
step "apt-get update in the chroot"
in_chroot apt-get update >"$out/apt-update.log" 2>&1 || { tail -20 "$out/apt-update.log"; fail "apt-get update"; }

# build NAME [PROFILE]: the build-dependencies that the profile keeps, then the build from a fresh unpack.
build() {
  local name=$1 profile=${2:-} start=$SECONDS apt=() dpkg=
  if [ -n "$profile" ]; then apt=(--build-profiles="$profile"); dpkg="DEB_BUILD_OPTIONS=$profile dpkg-buildpackage -P$profile"
  else dpkg=dpkg-buildpackage; fi
  step "build-dependencies ($name)"
  in_chroot env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y "${apt[@]}" "$dsc" >"$out/$name-deps.log" 2>&1 \
    || { tail -20 "$out/$name-deps.log"; fail "installing the build-dependencies ($name)"; }
  step "dpkg-buildpackage as an ordinary user ($name)"
  as_builder "rm -rf $name && dpkg-source -x $dsc $name >/dev/null && cd $name && $dpkg -us -uc -b -j$jobs" \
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

{ echo "passed $(date -u +%FT%TZ) on $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ' with changes')"
  echo "chroot made ${suite} $(cat "$base/.made"); ${times%; } with $jobs jobs"; } >"$record"
cat "$record"
echo "clean chroot build passed"

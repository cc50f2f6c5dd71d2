#!/usr/bin/env bash
# Builds the Debian packages norvane, norvane-cli and libnorvane-dev into
# build/package/packages/, optimised and hardened with Debian's build flags.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DNORVANE_BUILD_TESTS=OFF -DNORVANE_DEBIAN_PACKAGES=ON >/dev/null
cmake --build build/package -j "${NORVANE_JOBS:-$(nproc)}"
rm -rf build/package/packages
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/packages/*.deb

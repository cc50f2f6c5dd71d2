# What the scripts share, sourced by them: the project's version and
# application id, read from the one place they are set
# (include/norvane/version.h, which the build reads too); how
# a step and a failure are said; how the release build is configured and
# built; how a test program runs in shards.
norvane_version=$(sed -n 's/^#define NORVANE_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' include/norvane/version.h |
  paste -sd.)
norvane_app_id=$(sed -n 's/^#define NORVANE_APP_ID "\(.*\)"$/\1/p' include/norvane/version.h)
step() { echo "--- $* (at ${SECONDS} s)"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# The builds of the test command compile their sources eight to a file: the
# headers that a target's files share, the standard library's above all, are
# read once per eight, and each build takes less than half the time. A
# build configured by hand compiles each file alone, which also shows a file
# that leans on another's includes.
unity_build=(-DCMAKE_UNITY_BUILD=ON)

# Configures a build as the release build (build/release) is configured, which
# serves the tests, the install check and the Debian packages alike: as
# debhelper configures the packages' own build, for /usr with the multiarch
# library folder, build type None, and the compiler and linker flags that
# dpkg-buildflags gives with the options that debian/rules sets (their
# optimisation, debug information and hardening), with the paths in the
# debug information relative to the build folder, so that build/release gives
# the same binaries as the packages' own build, compiled through the compiler
# cache or not. Run from the source folder.
configure_release() {  # configure_release FOLDER [CMAKE-OPTION...]
  local folder=$1 flags multiarch cxxflags ldflags; shift
  # The variables that debian/rules exports for dpkg-buildflags.
  flags=()
  while IFS= read -r line; do flags+=("$line"); done \
    < <(sed -n 's/^export \(DEB_[A-Z_]*\) = \(.*\)$/\1=\2/p' debian/rules)
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  # As debhelper does, the preprocessor's flags go with the compiler's: CMake has none of its own.
  cxxflags="$(env "${flags[@]}" dpkg-buildflags --get CXXFLAGS) $(env "${flags[@]}" dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(env "${flags[@]}" dpkg-buildflags --get LDFLAGS)
  cmake -S . -B "$folder" -G Ninja "${unity_build[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_INSTALL_LIBDIR=lib/$multiarch" "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    -DNORVANE_RELATIVE_PATHS=ON "$@"
}

# Builds a folder that configure_release configured, dated as dpkg-buildpackage
# dates the packages' build: what Qt's resource compiler writes takes the date
# of the newest debian/changelog entry.
build_release() {  # build_release FOLDER [BUILD-OPTION...]
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp) cmake --build "$@"
}

# Runs a GoogleTest program in as many shards at once as there are cores, for
# programs that run on one core (under valgrind, under Wine). Each shard's
# output goes to LOG-N.log, shown whole when the shard fails; of a shard that
# passes, its count of tests.
run_sharded() {  # run_sharded LOG COMMAND...
  local log=$1 shards shard status=0 pids=(); shift
  shards=$(nproc)
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$@" >"$log-$shard.log" 2>&1 &
    pids+=($!)
  done
  for ((shard = 0; shard < shards; shard++)); do
    if wait "${pids[$shard]}"; then
      grep -h '^\[  PASSED  \]' "$log-$shard.log" | sed "s/^/shard $shard: /"
    else
      cat "$log-$shard.log"
      status=1
    fi
  done
  return "$status"
}

# The Debian packages that building and testing need, sourced by the scripts.
BUILD_PACKAGES=(cmake g++ make ninja-build pkg-config)
TEST_PACKAGES=(libgtest-dev)

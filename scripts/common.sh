# What the scripts share, sourced by them: the project's version and
# application id, each read from the one place it is set (CMakeLists.txt), and
# how a step and a failure are said.
norvane_version=$(sed -n 's/^project(norvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
norvane_app_id=$(sed -n 's/^set(NORVANE_APP_ID \(.*\))$/\1/p' CMakeLists.txt)
step() { echo "--- $* (at ${SECONDS} s)"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

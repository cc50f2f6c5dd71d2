# One CTest test per GoogleTest suite: each suite runs in a process of its own
# (its tests one after another in it), so that a run starts a few dozen
# processes rather than one per test, which under the sanitizers cost more than
# most tests themselves. The suites are listed when CTest starts, from the
# built program, so that a new suite needs no edit here.
#   norvane_add_test_suites(TARGET [PREFIX text] [ENVIRONMENT var=value...])
# Names are PREFIX followed by the suite's name; `ctest -R Suite` picks one.
function(norvane_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX" "ENVIRONMENT")
  set(lister "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${lister}" CONTENT
"set(program \"$<TARGET_FILE:${target}>\")
set(prefix \"${ARG_PREFIX}\")
set(environment \"${ARG_ENVIRONMENT}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/NorvaneListSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lister}")
endfunction()

# Run by CTest when it reads the tests (see NorvaneTestSuites.cmake): asks
# `program` for its tests and adds one test per suite, with `prefix` before
# its name and `environment` set.
if(NOT EXISTS "${program}")
  add_test("${prefix}not-built" "${program}")
  return()
endif()
# The bound only catches a hang: listing is no race against a busy machine.
execute_process(COMMAND "${program}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  add_test("${prefix}listing-failed" "${program}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot;
  # a typed or parameterised one adds "  # TypeParam = ..." after it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${prefix}${suite}" "${program}" "--gtest_filter=${suite}.*" --gtest_brief=1)
    if(environment)
      set_tests_properties("${prefix}${suite}" PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endif()
endforeach()

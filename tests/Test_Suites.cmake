# Writes the CTest entries of one test program, one entry per test suite:
#
#   cmake -DTEST_EXECUTABLE=<program> -DCTEST_FILE=<file> -DFOLDER=<label>
#         [-DENVIRONMENT=<NAME=value;...>] [-DENVIRONMENT_MODIFICATION=<NAME=op:value;...>]
#         [-DEACH_TEST=ON] [-DTIMEOUTS=<Suite;seconds;...>] -P Test_Suites.cmake
#
# A suite's tests run in one process (`<program> --gtest_filter=<Suite>.*`), named
# <folder>.<Suite> and labelled with the folder. Starting a sanitizer-built program costs more than
# most tests, so one process per suite keeps the suite's time in its tests. One test alone still
# runs as `<program> --gtest_filter=<Suite>.<Test>`.
#
# TIMEOUTS gives the named suites' entries a time limit of their own: for a suite that shows that
# something ends, whose failure would otherwise hang until CTest's default limit.
#
# With EACH_TEST, every test is an entry of its own, <folder>.<Suite>.<Test>: for programs whose
# tests each take many seconds (runs of the runner), so that CTest spreads a suite's tests over the
# cores instead of one long entry bounding the whole run.

cmake_minimum_required(VERSION 3.25)

if(NOT TEST_EXECUTABLE OR NOT CTEST_FILE OR NOT FOLDER)
  message(FATAL_ERROR "usage: cmake -DTEST_EXECUTABLE=<program> -DCTEST_FILE=<file> -DFOLDER=<label> -P Test_Suites.cmake")
endif()

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
endif()

# One entry: p_name running the tests p_filter selects, of the suite p_suite.
function(add_entry name filter suite)
  string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS ${FOLDER}")
  list(FIND TIMEOUTS "${suite}" at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET TIMEOUTS ${at} seconds)
    string(APPEND script " TIMEOUT ${seconds}")
  endif()
  if(ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  if(ENVIRONMENT_MODIFICATION)
    string(APPEND script " ENVIRONMENT_MODIFICATION [==[${ENVIRONMENT_MODIFICATION}]==]")
  endif()
  string(APPEND script ")\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends in '.', before any "# TypeParam" note; its
  # tests follow, indented, before any "# GetParam()" note.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT EACH_TEST)
      add_entry("${FOLDER}.${suite}" "${suite}.*" "${suite}")
    endif()
  elseif(EACH_TEST AND line MATCHES "^  ([^ #]+)")
    add_entry("${FOLDER}.${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" "${suite}")
  endif()
endforeach()

file(WRITE "${CTEST_FILE}.new" "${script}")
file(COPY_FILE "${CTEST_FILE}.new" "${CTEST_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${CTEST_FILE}.new")

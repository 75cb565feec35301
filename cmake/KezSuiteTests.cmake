# Run after a test program is linked (cmake -P): lists its test suites and
# writes one CTest test per suite, "<prefix><suite>", running that suite's
# tests in one process.
#
# Starting a test program costs more than most of its tests: a sanitized
# program maps and relocates hundreds of megabytes before its first test.
# One process per suite instead of one per test keeps the test run within
# reach of a small machine; a single test still runs on its own through the
# program's --gtest_filter.
#
# Variables: PROGRAM, PREFIX, OUTPUT (the file written), TIMEOUT (seconds
# to list the tests), BIN_DIR and SOURCE_DIR (handed to every test as
# KEZ_BIN_DIR and KEZ_SOURCE_DIR).

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT ${TIMEOUT})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}${errors}")
endif()

# Parameter printouts may hold characters a CMake list treats as its own
# (separators, brackets); only the suite lines matter, and their names hold
# none of them.
string(REGEX REPLACE "[][;\\\\]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite line: its name and a dot, with no indent; a typed suite's line
  # adds "  # TypeParam = ...".
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  ENVIRONMENT [==[KEZ_BIN_DIR=${BIN_DIR}]==]\n"
      "  ENVIRONMENT_MODIFICATION [==[KEZ_SOURCE_DIR=set:${SOURCE_DIR}]==])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suites:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")

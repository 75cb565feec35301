# Build helpers shared by every area: one small library per area, one test
# program per area, fuzz targets built both as libFuzzer programs and as plain
# corpus replayers that CTest runs.

find_program(KEZ_CCACHE ccache)
if(KEZ_CCACHE)
  # The test programs precompile the test framework's header; ccache reuses
  # such compilations only when told that the header's macros and build time
  # do not matter. Paths below the source folder are hashed relative to it,
  # and the build folder is left out of the hash, so that a clone in another
  # folder (a fresh CI checkout) reuses what an earlier one compiled; no
  # source expands __FILE__, and debug information then names the folder of
  # whichever build compiled the object first.
  set(KEZ_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KEZ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${KEZ_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KEZ_CCACHE_LAUNCHER})
endif()

# Lockstep peers must compute identical floating-point results: no contraction
# into fused multiply-adds, no fast-math. Every compilation takes them, not
# only the areas' own: a program's own sources (a fuzz target, a tool)
# compile the shared headers' inline arithmetic too, and clang contracts by
# default. The test build.FloatOptions (cmake/KezCheckFloatOptions.cmake)
# checks a build folder for them.
set(KEZ_FLOAT_OPTIONS -ffp-contract=off -fno-fast-math)
set(KEZ_COMMON_OPTIONS -Wall -Wextra ${KEZ_FLOAT_OPTIONS})
# Hot loops test several conditions with & and | on purpose, so that no
# branch waits on each; clang would warn of every such test.
list(APPEND KEZ_COMMON_OPTIONS $<$<CXX_COMPILER_ID:Clang>:-Wno-bitwise-instead-of-logical>)

option(KEZ_UNITY_LIBRARIES "Compile each library's sources a batch to a unit" ON)
set(KEZ_LIBRARY_BATCH_SIZE 8 CACHE STRING "Library sources per unity unit")

# kez_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
function(kez_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KEZ_COMMON_OPTIONS})
  # Sources compiled a few to a unit parse the headers they share (the
  # standard library, the entity and world headers) once per batch instead
  # of once per file. File-local names must therefore be unique within a
  # library; a source with options of its own is compiled alone.
  if(KEZ_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KEZ_LIBRARY_BATCH_SIZE})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kez_add_program(<name> SOURCES <files...> DEPS <targets...>)
function(kez_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KEZ_COMMON_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# The test framework's header precompiled once per build folder (a copy is
# tens of megabytes, too much to keep one per test program). The test
# programs are compiled with the same options, so each can use it.
function(kez_test_precompiled_header)
  if(TARGET kez_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/kez_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled test-framework header's own translation unit.\n")
  endif()
  add_library(kez_test_pch OBJECT ${source})
  target_compile_options(kez_test_pch PRIVATE ${KEZ_COMMON_OPTIONS} $<$<CONFIG:Release>:-O0>)
  target_include_directories(kez_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(kez_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(kez_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# kez_add_test(<area> SOURCES <files...> DEPS <targets...>)
# One GoogleTest program per area, one CTest test per suite named
# "<area>.<suite>", so that `ctest -R '^<area>\.'` picks one area.
function(kez_add_test area)
  if(NOT KEZ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target test_${area})
  add_executable(${target} ${ARG_SOURCES})
  # The code under test is the libraries, built as the preset says; the test
  # bodies themselves are not optimised: code generation for the test
  # framework's expansions costs most of their build time, and they run
  # in a fraction of it.
  target_compile_options(${target} PRIVATE ${KEZ_COMMON_OPTIONS} $<$<CONFIG:Release>:-O0>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Every test source starts with the test framework's header, the heaviest
  # one it reads: every program reuses one precompiled copy of it.
  kez_test_precompiled_header()
  target_precompile_headers(${target} REUSE_FROM kez_test_pch)
  # Test sources compiled a few to a unit parse their shared headers once per batch.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # Each suite is one CTest test "<area>.<suite>", listed from the program
  # once it is linked (see KezSuiteTests.cmake).
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D PREFIX=${area}. -D OUTPUT=${tests_file}
            -D TIMEOUT=60 -D BIN_DIR=${CMAKE_BINARY_DIR}/bin -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/KezSuiteTests.cmake
    BYPRODUCTS ${tests_file}
    VERBATIM)
  # Until the program is built, CTest shows one test that says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${tests_file}]==])\n"
    "  include([==[${tests_file}]==])\n"
    "else()\n"
    "  add_test([==[${area}.NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# kez_add_fuzz(<name> SOURCE <file> DEPS <targets...>)
# (skipped while <file> is not in the tree)
# With KEZ_FUZZ the target becomes a libFuzzer program fuzz_<name>; in every
# build it is also linked with a small driver that replays
# tests/fuzz/corpus/<name>/ and runs as the CTest test fuzz.<name>.
function(kez_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  # Areas land one at a time; a target whose source is not in the tree yet
  # is left out rather than failing the whole configure.
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
    return()
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(KEZ_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(fuzz_${name} PRIVATE ${KEZ_FLOAT_OPTIONS} -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  elseif(KEZ_BUILD_TESTS)
    # The replay driver is the same for every target: compiled once.
    if(NOT TARGET kez_fuzz_replay_driver)
      add_library(kez_fuzz_replay_driver OBJECT ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_driver.cpp)
      target_compile_options(kez_fuzz_replay_driver PRIVATE ${KEZ_COMMON_OPTIONS})
    endif()
    add_executable(replay_${name} ${ARG_SOURCE} $<TARGET_OBJECTS:kez_fuzz_replay_driver>)
    target_include_directories(replay_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(replay_${name} PRIVATE ${KEZ_COMMON_OPTIONS})
    target_link_libraries(replay_${name} PRIVATE ${ARG_DEPS})
    add_test(NAME fuzz.${name} COMMAND replay_${name} ${corpus})
  endif()
endfunction()

# kez_keep_linked(<library> <symbols...>)
# Objects that only register themselves (entity classes made by name from
# their files) are referenced by nobody, and the linker would leave them out
# of a static library's users. Each symbol, defined in such an object, is
# marked undefined in every program that links the library, so the object
# comes along.
function(kez_keep_linked library)
  foreach(symbol ${ARGN})
    target_link_options(${library} INTERFACE "LINKER:--undefined=${symbol}")
  endforeach()
endfunction()

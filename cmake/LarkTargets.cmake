# Helpers that give every test folder and benchmark folder the same shape
# (the engine's libraries come from the layer table: LarkLayers.cmake):
#   lark_add_test(NAME DIR DEPS ... [SHARDS N])
#     one GoogleTest binary from every .cpp below DIR, registered with ctest
#     as a single test (run one case with the binary's --gtest_filter), or
#     as N tests NAME_1 ... NAME_N that each run every Nth case.
#   lark_test_entries(VAR NAME)
#     the ctest entries of the test binary NAME, for their properties.
#   lark_add_bench(NAME SOURCES ... DEPS ...)
#   lark_rapidjson_sources(FILE ...)
#     sources that use RapidJSON, which trips one sanitizer check.

set(LARK_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

function(lark_add_test name dir)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE "${LARK_SOURCE_ROOT}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Test bodies are mostly assertion macros: optimising them and giving
  # them full debug information was most of the build's time, and buys
  # nothing (line tables keep sanitizer reports readable). The engine they
  # test keeps the build type's optimisation.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O0 -g1)
  endif()
  # Every test parses GoogleTest and GoogleMock: once per binary is enough.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string> <vector>)
  # Most of a test file's compile time is the engine headers and the
  # GoogleTest code it instantiates again: batches share both.
  lark_unity(${name})
  # Fixtures that tests write go below the build tree, never the sources.
  set(test_tmp "${CMAKE_CURRENT_BINARY_DIR}/tmp")
  file(MAKE_DIRECTORY "${test_tmp}")
  # One ctest entry per binary (or per shard): each test in its own process
  # would pay the sanitizer and GL start-up hundreds of times over.
  # The runner passes the output through and retries only a leak-checker
  # crash after a fully passed run (see the script).
  # A binary of hundreds of cases that each start a script host is split
  # into shards (GoogleTest's own: every case runs in exactly one), so that
  # no entry comes near the time limit on a machine of two cores.
  if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
    set(entries)
    foreach(shard RANGE 1 ${ARG_SHARDS})
      list(APPEND entries ${name}_${shard})
    endforeach()
  else()
    set(entries ${name})
  endif()
  set_property(TARGET ${name} PROPERTY LARK_TEST_ENTRIES ${entries})
  set(shard 0)
  foreach(entry IN LISTS entries)
    add_test(NAME ${entry}
      COMMAND python3 "${LARK_SOURCE_ROOT}/tools/run-gtest.py" $<TARGET_FILE:${name}> --gtest_brief=1
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "LARK_TEST_TMP=${test_tmp}")
    if(NOT entry STREQUAL name)
      set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
      math(EXPR shard "${shard} + 1")
    endif()
  endforeach()
endfunction()

function(lark_test_entries var name)
  get_property(entries TARGET ${name} PROPERTY LARK_TEST_ENTRIES)
  set(${var} ${entries} PARENT_SCOPE)
endfunction()

function(lark_add_bench name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Sources that instantiate RapidJSON's writer or reader. RapidJSON 1.1's
# internal stack adds an offset to its null pointer before the first
# allocation (harmless, fixed upstream), which UndefinedBehaviorSanitizer
# reports on every first push; these sources leave that one check out.
function(lark_rapidjson_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=pointer-overflow")
endfunction()

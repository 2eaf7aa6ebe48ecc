# Helpers that give every subsystem the same shape:
#   lark_add_library(NAME DIR [DEPS ...] [SYSTEM_DEPS ...])
#     a static library from every .cpp below DIR (headers live beside them).
#   lark_add_test(NAME DIR DEPS ...)
#     one GoogleTest binary from every .cpp below DIR, registered with ctest.
#   lark_add_bench(NAME SOURCES ... DEPS ...)

set(LARK_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

function(lark_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${LARK_SOURCE_ROOT}")
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
endfunction()

function(lark_add_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE "${LARK_SOURCE_ROOT}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "LARK_SOURCE_DIR=${LARK_SOURCE_ROOT};LARK_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endfunction()

function(lark_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

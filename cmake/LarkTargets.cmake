# Helpers that give every subsystem the same shape:
#   lark_add_library(NAME DIR [DEPS ...])
#     a static library from every .cpp below DIR (headers live beside them);
#     nothing is created while DIR has no sources yet.
#   lark_add_test(NAME DIR DEPS ...)
#     one GoogleTest binary from every .cpp below DIR, registered with ctest
#     as a single test (run one case with the binary's --gtest_filter).
#   lark_add_bench(NAME SOURCES ... DEPS ...)

set(LARK_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

# Keeps only the names in ARGN that are existing targets.
function(lark_existing_targets out)
  set(found)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(lark_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${LARK_SOURCE_ROOT}")
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(lark_add_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  lark_existing_targets(deps ${ARG_DEPS})
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_include_directories(${name} PRIVATE "${LARK_SOURCE_ROOT}")
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Test bodies are mostly assertion macros: optimising them and giving
  # them full debug information is most of the build's time, and buys
  # nothing (line tables keep sanitizer reports readable).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  # Fixtures that tests write go below the build tree, never the sources.
  set(test_tmp "${CMAKE_CURRENT_BINARY_DIR}/tmp")
  file(MAKE_DIRECTORY "${test_tmp}")
  # One ctest entry per binary: each test in its own process would pay the
  # sanitizer and GL start-up hundreds of times over.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LARK_TEST_TMP=${test_tmp}")
endfunction()

function(lark_add_bench name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  lark_existing_targets(deps ${ARG_DEPS})
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Fixtures that tests read but do not make: files written by a generator
# script at build time, so the tests never start the tools themselves.
#   lark_add_test_fixtures(TEST SCRIPT)
#     runs the Python SCRIPT (`SCRIPT --out DIR`) to write its files below
#     <current binary dir>/fixtures before TEST is built; `SCRIPT --list`
#     names the files (read at configure time), so ninja knows every output
#     and writes them again only when a .py file beside SCRIPT changes. The
#     test finds the directory in $LARK_TEST_FIXTURES.

function(lark_add_test_fixtures test script)
  if(NOT TARGET ${test})
    return()
  endif()
  # The system interpreter: the generator loads system libraries (libsquish).
  # It runs with -B so that no bytecode lands in the source tree.
  find_program(LARK_PYTHON3 python3 HINTS /usr/bin REQUIRED)
  get_filename_component(script "${script}" ABSOLUTE)
  get_filename_component(script_dir "${script}" DIRECTORY)
  file(GLOB generator_sources CONFIGURE_DEPENDS "${script_dir}/*.py")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${generator_sources})

  execute_process(COMMAND "${LARK_PYTHON3}" -B "${script}" --list
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script} --list failed: ${error}")
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/fixtures")
  string(STRIP "${listed}" listed)
  string(REPLACE "\n" ";" outputs "${listed}")
  list(TRANSFORM outputs PREPEND "${dir}/")

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${LARK_PYTHON3}" -B "${script}" --out "${dir}"
    DEPENDS ${generator_sources}
    COMMENT "Generating the fixtures of ${test}"
    VERBATIM)
  add_custom_target(${test}_fixtures DEPENDS ${outputs})
  add_dependencies(${test} ${test}_fixtures)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LARK_TEST_FIXTURES=${dir}")
endfunction()

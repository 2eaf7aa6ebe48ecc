# Files written by a generator script at build time:
#   lark_generated_files(OUTPUTS SCRIPT DIR COMMENT [DEPENDS FILE...])
#     runs the Python SCRIPT (`SCRIPT --out DIR`) to write its files below
#     DIR; `SCRIPT --list` names the files (read at configure time), so ninja
#     knows every output and writes them again only when a .py file beside
#     SCRIPT or one of the DEPENDS changes. Sets OUTPUTS to their paths.
#
# Fixtures that tests read but do not make, so the tests never start the
# tools themselves:
#   lark_add_test_fixtures(TEST SCRIPT [DEPENDS FILE...])   (once per SCRIPT)
#     writes the files of SCRIPT below <current binary dir>/fixtures before
#     TEST is built, and again when a DEPENDS file (an input the script
#     reads besides its own folder) changes. The test finds the directory in
#     $LARK_TEST_FIXTURES.

function(lark_generated_files outputs_var script dir comment)
  cmake_parse_arguments(arg "" "" "DEPENDS" ${ARGN})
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
  string(STRIP "${listed}" listed)
  string(REPLACE "\n" ";" outputs "${listed}")
  list(TRANSFORM outputs PREPEND "${dir}/")

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${LARK_PYTHON3}" -B "${script}" --out "${dir}"
    DEPENDS ${generator_sources} ${arg_DEPENDS}
    COMMENT "${comment}"
    VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

function(lark_add_test_fixtures test script)
  cmake_parse_arguments(arg "" "" "DEPENDS" ${ARGN})
  if(NOT TARGET ${test})
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/fixtures")
  lark_generated_files(outputs "${script}" "${dir}" "Generating the fixtures of ${test}" DEPENDS ${arg_DEPENDS})
  # A test may have several generators; they share the directory.
  get_filename_component(script_name "${script}" NAME_WE)
  add_custom_target(${test}_${script_name} DEPENDS ${outputs})
  add_dependencies(${test} ${test}_${script_name})
  lark_test_entries(entries ${test})
  foreach(entry IN LISTS entries)
    get_property(environment TEST ${entry} PROPERTY ENVIRONMENT)
    if(NOT "LARK_TEST_FIXTURES=${dir}" IN_LIST environment)
      set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT "LARK_TEST_FIXTURES=${dir}")
    endif()
  endforeach()
endfunction()
